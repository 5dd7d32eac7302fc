#pragma once

#include <QString>

namespace qx {

enum class BoxIcon { None, Information, Exclamation, Critical };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// The library's own title, shown by every box that names none.
QString applicationTitle();  // "DE_VERArivurERE"

// How the library shows a message box. Implementations: QMessageBox (the window,
// widgets side), the console (command line) and a scripted recorder (tests).
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // An empty title means the application title. YesNo boxes default to Yes.
    virtual BoxAnswer show(const QString& text, const QString& title, BoxIcon icon, BoxButtons buttons) = 0;

    // Shorthand for the usual box: one OK button.
    void inform(const QString& text, const QString& title, BoxIcon icon = BoxIcon::Information)
    {
        show(text, title, icon, BoxButtons::Ok);
    }
};

// The title the box actually shows.
inline QString effectiveTitle(const QString& title)
{
    return title.isEmpty() ? applicationTitle() : title;
}

}  // namespace qx
