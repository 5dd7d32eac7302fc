// Places the "Client" tab as a host program would, and prints what the host asks of it.
#include <control/QtMessageBoxes.h>
#include <control/ctlClientTab.h>

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    qx::QtMessageBoxes boxes;
    ctlClientTab tab(nullptr, &boxes);
    tab.setUserMode(true);
    QTextStream(stdout) << "install type: " << tab.GetInstallType() << '\n';
    return 0;
}
