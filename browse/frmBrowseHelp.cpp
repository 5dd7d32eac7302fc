#include "frmBrowseHelp.h"

#include "ui_frmBrowseHelp.h"

#include "forms/OneSizeWindow.h"
#include "forms/TwipGeometry.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/StringTable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kTitleText = 2003;
constexpr int kHelpText = 2002;

}  // namespace

frmBrowseHelp::frmBrowseHelp(qx::MessageBoxes& boxes, QString& errMsg, QWidget* parent)
    : QDialog(parent), boxes_(boxes), errMsg_(errMsg), ui(std::make_unique<Ui::frmBrowseHelp>())
{
    ui->setupUi(this);
    qx::placeAtLogicalDpi(this);
    // The pop-up has no caption. An empty title is not enough: the window system then shows
    // the program's name. Without a title bar there is no caption at all; the pop-up draws
    // its own thin border instead.
    // Of one size, as designed, and the window system is told so.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    qx::keepToOneSize(this);
    for (QWidget* w : {static_cast<QWidget*>(ui->FraHelp), static_cast<QWidget*>(ui->lblTitle),
                       static_cast<QWidget*>(ui->lblText)}) {
        w->setFocusPolicy(Qt::NoFocus);
        w->installEventFilter(this);
    }
}

frmBrowseHelp::~frmBrowseHelp() = default;

void frmBrowseHelp::showModal()
{
    Form_Load();
    // Without a caption the pop-up would be an unnamed window to a screen reader: it is
    // named by its title line and described by its text.
    setAccessibleName(ui->lblTitle->text());
    setAccessibleDescription(ui->lblText->text());
    exec();
}

qx::Reporter frmBrowseHelp::reporter() const
{
    return {boxes_, errMsg_};
}

void frmBrowseHelp::Form_Load()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmBrowseHelp Form_Load")), [&] {
        ui->lblTitle->setText(qx::LoadResString(kTitleText));
        ui->lblText->setText(qx::LoadResString(kHelpText));
    });
}

// Every key that produces a character closes the pop-up, Enter and Esc included; keys
// that produce none (arrows, function keys, a modifier alone) leave it open.
void frmBrowseHelp::keyPressEvent(QKeyEvent* event)
{
    if (event->text().isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    Form_KeyPress();
}

void frmBrowseHelp::Form_KeyPress()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmBrowseHelp Form_KeyPress")), [&] { accept(); });
}

void frmBrowseHelp::Form_Click()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmBrowseHelp Form_Click")), [&] { accept(); });
}

void frmBrowseHelp::FraHelp_Click()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmBrowseHelp FraHelp_Click")), [&] { accept(); });
}

void frmBrowseHelp::lblTitle_Click()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmBrowseHelp lblTitle_Click")), [&] { accept(); });
}

void frmBrowseHelp::lblText_Click()
{
    qx::reportErrors(reporter().bare(QStringLiteral("frmBrowseHelp lblText_Click")), [&] { accept(); });
}

void frmBrowseHelp::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmBrowseHelp::mousePressEvent(QMouseEvent* event)
{
    pressed_ = this;
    event->accept();
}

void frmBrowseHelp::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (pressed_ == this && rect().contains(event->position().toPoint()))
        clicked(this);
    pressed_ = nullptr;
}

// A click belongs to the control under the mouse, not to the frame or window behind it.
bool frmBrowseHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        pressed_ = watched;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressed_ == watched && widget && widget->rect().contains(mouse->position().toPoint()))
            clicked(watched);
        pressed_ = nullptr;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmBrowseHelp::clicked(QObject* target)
{
    if (target == ui->lblTitle)
        lblTitle_Click();
    else if (target == ui->lblText)
        lblText_Click();
    else if (target == ui->FraHelp)
        FraHelp_Click();
    else
        Form_Click();
}
