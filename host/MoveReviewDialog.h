#pragma once

#include "control/ctlClientTab.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTreeWidget;

namespace qx::host {

// After a verification that found where pages went: each move with a check box (the
// certain ones ticked, the guesses not), the favourite, its old target and the likely new
// home; Repair points the ticked favourites there, Cancel leaves them. The tab's own page
// stays as it is; this dialog belongs to the window.
class MoveReviewDialog : public QDialog {
public:
    MoveReviewDialog(const QList<ctlClientTab::MovedFavorite>& moves, QWidget* parent);

    // The moves ticked now.
    QList<ctlClientTab::MovedFavorite> chosen() const;

    QTreeWidget* list() const { return list_; }
    QPushButton* repairButton() const { return repair_; }

private:
    void updateRepair();

    QList<ctlClientTab::MovedFavorite> moves_;
    QTreeWidget* list_ = nullptr;
    QPushButton* repair_ = nullptr;
};

}  // namespace qx::host
