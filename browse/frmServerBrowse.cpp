#include "frmServerBrowse.h"

#include "ui_frmServerBrowse.h"

#include "browse/frmBrowseHelp.h"
#include "forms/OneSizeWindow.h"
#include "forms/StyleFit.h"
#include "forms/TwipGeometry.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/StringTable.h"
#include "suite/SuiteFactory.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// Compared with each listed name after lower-casing that name; the constant itself is
// already lower case.
const QString kMarkerFile = QStringLiteral("qx_selection.xml");

constexpr int kValidText = 114;
constexpr int kInvalidText = 115;

// The process's current folder, where the lists start; the root when it is gone.
QString startFolder()
{
    const QString current = QDir::currentPath();
    return QFileInfo(current).isDir() ? current : QStringLiteral("/");
}

// Designer keeps whole points only; these controls use the classic fractional sizes.
void setPointSize(QWidget* widget, qreal points)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    widget->setFont(font);
}

}  // namespace

frmServerBrowse::frmServerBrowse(qx::MessageBoxes& boxes, QString& errMsg, QWidget* parent)
    : QDialog(parent), boxes_(boxes), errMsg_(errMsg), ui(std::make_unique<Ui::frmServerBrowse>())
{
    ui->setupUi(this);
    // The form's own font is the classic form default, for every control the design gives
    // no font of its own: the dialog is drawn in its designed fonts whatever the desktop's
    // font is, so that its designed positions hold them (larger text comes with a larger
    // logical DPI, which the positions follow).
    setPointSize(this, 8.25);
    for (QWidget* label : {static_cast<QWidget*>(ui->lblBrowse1_1), static_cast<QWidget*>(ui->lblBrowse1_2),
                           static_cast<QWidget*>(ui->lblDef)})
        setPointSize(label, 8.25);
    setPointSize(ui->FrameLocation, 9.75);
    setPointSize(ui->txtValid, 12);
    qx::placeAtLogicalDpi(this);
    qx::fitControlsToStyle(this);
    // The controls stand where they were designed: the dialog has one size, and the window
    // system is told so (no maximise button, no resizing frame). A Wayland compositor that
    // maximises it anyway is followed and asked back (keepToOneSize).
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    qx::keepToOneSize(this);

    // What a screen reader says: the folder list by its label (a list takes no name from a
    // buddy), the ">" button by what it does, as its tool tip says.
    ui->dlbDir->setAccessibleName(ui->lblBrowse1_2->text());
    ui->cmdMore->setAccessibleName(ui->cmdMore->toolTip());

    connect(ui->dlbDrive, &qx::DriveListBox::change, this, &frmServerBrowse::dlbDrive_Change);
    connect(ui->dlbDir, &qx::DirListBox::change, this, &frmServerBrowse::dlbDir_Change);
    connect(ui->flbFile, &qx::FileListBox::pathChange, this, &frmServerBrowse::flbFile_PathChange);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmServerBrowse::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmServerBrowse::cmdCancel_Click);
    connect(ui->cmdMore, &QPushButton::clicked, this, &frmServerBrowse::cmdMore_Click);
}

frmServerBrowse::~frmServerBrowse() = default;

qx::Reporter frmServerBrowse::reporter() const
{
    return {boxes_, errMsg_};
}

frmServerBrowse::Result frmServerBrowse::showModal()
{
    load();
    exec();
    return result_;
}

frmServerBrowse::Result frmServerBrowse::chooseFolder(const QString& folder)
{
    load();
    const QFileInfo target(folder);
    if (folder.isEmpty() || !target.isDir())
        return result_;
    const QString path = QDir::cleanPath(target.absoluteFilePath());

    // The drive first: picking another one moves the lists to its root.
    const int drive = ui->dlbDrive->indexFor(path);
    if (drive >= 0)
        ui->dlbDrive->setCurrentIndex(drive);
    // Then the folder. When the lists already stand there (the start folder is never
    // checked at loading), it is checked as if the user had moved away and back.
    if (ui->dlbDir->path() == path) {
        ui->flbFile->refresh();
        flbFile_PathChange();
    } else {
        qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse dlbDir_Change")),
                         [&] { ui->dlbDir->setPath(path); });
    }

    if (ui->cmdOK->isEnabled() && ui->flbFile->path() == path)
        ui->cmdOK->click();
    return result_;
}

void frmServerBrowse::reject()
{
    cmdCancel_Click();
}

void frmServerBrowse::closeEvent(QCloseEvent* event)
{
    // Closing the window any other way than OK is a Cancel: nothing was confirmed.
    if (!isVisible()) {
        event->accept();
        return;
    }
    cmdCancel_Click();
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

void frmServerBrowse::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// The platform's own part of loading: controls as designed, the lists at the process's
// current drive and folder, without any notification.
void frmServerBrowse::load()
{
    result_ = Result();
    ui->cmdOK->setEnabled(false);
    ui->txtValid->setText(QStringLiteral("Valid"));
    const QString start = startFolder();
    ui->dlbDrive->setEntries(qx::DriveListBox::machineDrives());
    const int drive = ui->dlbDrive->indexFor(start);
    ui->dlbDrive->selectQuietly(drive);
    ui->dlbDir->setDrive(ui->dlbDrive->rootAt(drive), ui->dlbDrive->rootNameAt(drive));
    ui->dlbDir->setPathQuietly(start);
    ui->flbFile->setPathQuietly(start);
    Form_Load();
}

void frmServerBrowse::Form_Load()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse Form_Load")), [&] {
        ui->flbFile->refresh();
        LocationValid(false);
        // The suite's drive letters join the machine's own drives; the folder shown is
        // not checked at loading.
        ui->dlbDrive->addEntries(qx::DriveListBox::tableDrives(qx::suite::createFileSystem().drives()));
        const int drive = ui->dlbDrive->indexFor(ui->dlbDir->path());
        ui->dlbDrive->selectQuietly(drive);
        ui->dlbDir->setDrive(ui->dlbDrive->rootAt(drive), ui->dlbDrive->rootNameAt(drive));
        ui->dlbDir->setPathQuietly(ui->dlbDir->path());
    });
}

void frmServerBrowse::dlbDrive_Change()
{
    // An unreadable drive fails before the folder list moves: the folder shown stays. A
    // readable one tops the folder list with its root, shown by the drive's name.
    qx::reportErrors(reporter().descriptionOnly(QStringLiteral("frmServerBrowse dlbDrive_Change")), [&] {
        const QString root = ui->dlbDrive->drive();
        ui->dlbDir->setDrive(root, ui->dlbDrive->rootNameAt(ui->dlbDrive->currentIndex()));
        ui->dlbDir->setPath(root);
    });
}

void frmServerBrowse::dlbDir_Change()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse dlbDir_Change")),
                     [&] { ui->flbFile->setPath(ui->dlbDir->path()); });
}

void frmServerBrowse::flbFile_PathChange()
{
    bool checked = false;
    qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse flbFile_PathChange")), [&] {
        // The list's count and indexes are 16-bit signed, as the classic control's.
        const int count = ui->flbFile->count();
        if (count > 32767)
            throw qx::classicError(qx::err::Overflow);
        const qint16 last = static_cast<qint16>(count - 1);
        bool found = false;
        for (qint16 i = 0; i <= last; ++i) {
            if (ui->flbFile->entry(i).toLower() == kMarkerFile)
                found = true;
        }
        checked = true;
        ui->cmdOK->setEnabled(found);
        LocationValid(found);
    });
    // A folder that could not be checked must not keep the previous folder's Valid:
    // OK would then confirm a folder nobody looked at.
    if (!checked) {
        ui->cmdOK->setEnabled(false);
        LocationValid(false);
    }
}

void frmServerBrowse::LocationValid(bool valid)
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse LocationValid")), [&] {
        ui->txtValid->setText(qx::LoadResString(valid ? kValidText : kInvalidText));
        result_.locationValid = valid;
    });
}

void frmServerBrowse::cmdOK_Click()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse cmdOK_Click")), [&] {
        result_.serverPath = ui->flbFile->path();
        LocationValid(true);
        accept();
    });
}

void frmServerBrowse::cmdCancel_Click()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse cmdCancel_Click")), [&] {
        LocationValid(false);
        QDialog::done(QDialog::Rejected);
    });
}

void frmServerBrowse::cmdMore_Click()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmServerBrowse cmdMore_Click")), [&] {
        // One modal level above this dialog, centred over it.
        frmBrowseHelp help(boxes_, errMsg_, this);
        help.showModal();
    });
}
