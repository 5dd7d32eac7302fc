// Places the "Client" tab as a host program would, with message boxes of its own, and
// prints what the host asks of it.
#include <control/ctlClientTab.h>

#include <QApplication>
#include <QTextStream>

namespace {

// A host without a window for the boxes: each is a line on the error stream, answered Yes.
class StreamBoxes : public qx::MessageBoxes {
public:
    qx::BoxAnswer show(const QString& text, const QString& title, qx::BoxIcon, qx::BoxButtons buttons) override
    {
        QTextStream(stderr) << qx::effectiveTitle(title) << ": " << text << '\n';
        return buttons == qx::BoxButtons::YesNo ? qx::BoxAnswer::Yes : qx::BoxAnswer::Ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    StreamBoxes boxes;
    ctlClientTab tab(nullptr, &boxes);
    tab.setUserMode(true);
    QTextStream(stdout) << "install type: " << tab.GetInstallType() << '\n';
    return 0;
}
