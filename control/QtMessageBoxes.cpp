#include "QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace qx {

namespace {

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
