#pragma once

#include "platform/Error.h"
#include "platform/MessageBoxes.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class ctlClientTabPrivate;
class QShowEvent;

// The "Client" tab page of the QX Administration utility: the one public control of the
// library QX_DIDuroraRAD. The host creates it, shows it, listens to OnServerChange and
// calls Server_Change to store the choice shown on the tab.
class ctlClientTab : public QWidget {
    Q_OBJECT
    // The identities the host binds to; an ActiveX server framework exposes them from here.
    Q_CLASSINFO("TypeLibrary", "QX_DIDuroraRAD")
    Q_CLASSINFO("TypeLibraryHelpString", "DERuroriZIV")
    Q_CLASSINFO("TypeLibraryID", "{923E9AE5-EF14-4AE8-B406-996067912CC2}")
    Q_CLASSINFO("ClassID", "{D2A3E50E-02C9-40B0-9854-13C620150D02}")
    Q_CLASSINFO("Interface", "_ctlClientTab")
    Q_CLASSINFO("InterfaceID", "{11E2F18D-4FDA-479C-9958-EB92994326C3}")
    Q_CLASSINFO("EventsInterface", "__ctlClientTab")
    Q_CLASSINFO("EventsID", "{8B65D8F7-B8AE-482D-8160-EA1B40025165}")
    Q_CLASSINFO("DISPID Server_Change", "0x60030002")
    Q_CLASSINFO("DISPID GetInstallType", "0x6003000D")
    Q_CLASSINFO("DISPID OnServerChange", "1")

public:
    // Without message boxes of its own the tab shows QMessageBoxes over itself.
    explicit ctlClientTab(QWidget* parent = nullptr, qx::MessageBoxes* boxes = nullptr);
    ~ctlClientTab() override;

    // The container's ambient user mode: true when running, false in a designer.
    void setUserMode(bool userMode);
    bool userMode() const;

    // Stores the choice shown on the tab. Raises qx::Error (source "ctlClientTab Server_Change").
    Q_INVOKABLE void Server_Change();
    // "Full", "Client" or "CD"; empty after a reported error.
    Q_INVOKABLE QString GetInstallType();

    // The choices of the tab without a window, as a user makes them (the command line).
    // Each returns whether the tab now holds that choice; Server_Change stores it.
    bool chooseSystemDefault();
    bool chooseServerCD();
    // The folder is walked to and accepted in the browse dialog as a user would.
    bool chooseUserServer(const QString& folder);
    // The server options of the tab.
    enum class ServerOption { None, SystemDefault, UserPreferred, ServerCd };
    ServerOption selectedOption() const;
    // "system default", "user preferred", "CD-ROM", or empty when no option is selected.
    QString selectedOptionName() const;
    // Whether the stored choice is the one the tab shows, so that Server_Change would
    // store nothing new. Raises qx::Error when the stored settings cannot be read.
    bool showsStoredChoice() const;

    qx::MessageBoxes& messageBoxes() const;

    // What the last display sequence swallowed (its handling is silent): the error that
    // ended it early, or nothing when it ran to its end. The host decides what to tell.
    const std::optional<qx::Error>& displayError() const;
    // Shows the server selection area, as the display would have, without reading the
    // stored settings (for a host whose display ended early).
    void showDefaultArea();

    // A verification runs: the Verify button's handler has not returned yet.
    bool verificationRunning() const;
    // For a host that is closing: the running verification stops at its next entry, as
    // after Cancel verification, but without the panel's boxes (no "Verification
    // process cancelled.", no "Verification Terminated."), since nobody is left to read
    // them; while its report is being made, it stops at once and files nothing.
    // verificationEnded() follows once the run has stopped.
    void stopVerification();

    // A bad link of the last verification whose page the run found elsewhere on the
    // server: where it stands and its name, the old and new target (paths on this
    // machine), whether the move is certain, and the favourite it came from (its file,
    // reference as written and link type). For a host that offers to repair them.
    struct MovedFavorite {
        QString location;
        QString name;
        QString oldPath;
        QString newPath;
        bool high = false;
        QString favoritesFile;
        QString reference;
        QString type;
    };
    // The moves of the last verification that produced its report; empty after any other.
    const QList<MovedFavorite>& lastMoves() const;

signals:
    // The choice shown on the tab changed and is not stored yet.
    void OnServerChange();
    // The Verify button's handler has returned; the panel is idle again.
    void verificationEnded();
    // The tab may show another choice than before (an option was selected, a location
    // browsed to). Unlike OnServerChange it says nothing about the stored choice: a host
    // that keeps Apply truthful compares for itself.
    void choiceShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The page's controls, state and procedures (control/ctlClientTab_p.h): a host
    // compiles against the interface above alone.
    friend class ctlClientTabPrivate;
    const std::unique_ptr<ctlClientTabPrivate> d;
};
