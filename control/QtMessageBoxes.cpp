#include "QtMessageBoxes.h"

#include "forms/OneSizeWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace qx {

namespace {

// Beside its title, a title bar holds the window's icon and its buttons (minimise,
// maximise, close) with some padding.
constexpr int kTitleBarRoom = 110;

// A box is as wide as its text needs; a long title over a short text ("frmServerBrowse
// dlbDrive_Change" over "Device unavailable") would be cut by the window manager.
void makeRoomForTitle(QMessageBox& box, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // Title bars mostly use the title font in bold.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
    // The layout owns the spacer, as it owns the box's other items.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QMessageBox::Icon toQt(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Exclamation: return QMessageBox::Warning;
    case BoxIcon::Critical: return QMessageBox::Critical;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QWidget* QtMessageBoxes::ownerNow() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return owner_ ? owner_->window() : nullptr;
}

BoxAnswer QtMessageBoxes::show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons)
{
    const bool yesNo = buttons == BoxButtons::YesNo;
    // With a parent the box is transient for that window and centred over it; without
    // one it would open in the middle of the screen, wherever the window is.
    QMessageBox box(toQt(icon), effectiveTitle(title), text,
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, ownerNow());
    box.setWindowModality(Qt::ApplicationModal);
    // Texts come from the string table and from paths on disk, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("qxMessageBox"));
    makeRoomForTitle(box, box.windowTitle());
    // A box has the one size its text gives it.
    keepToOneSize(&box);
    if (yesNo) {
        box.setDefaultButton(QMessageBox::Yes);
        // Esc and the window's close button answer No, the safe answer to every question
        // the library asks.
        box.setEscapeButton(QMessageBox::No);
    }
    const int clicked = box.exec();
    if (!yesNo)
        return BoxAnswer::Ok;
    return clicked == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

}  // namespace qx
