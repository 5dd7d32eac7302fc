/*
 * Builds the review dialog for moved favorites: one checkable row per move, in the order given,
 * with high-confidence moves ticked at the start. chosen() maps ticked rows back to moves_ by
 * index. Each item change re-runs updateRepair(), which enables Repair only while at least one row
 * is ticked. Repair accepts and Cancel rejects; the caller reads chosen() afterwards.
 */
#include "MoveReviewDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::host {

MoveReviewDialog::MoveReviewDialog(const QList<ctlClientTab::MovedFavorite>& moves, QWidget* parent)
    : QDialog(parent), moves_(moves)
{
    setObjectName(QStringLiteral("MoveReviewDialog"));
    setWindowTitle(QStringLiteral("Repair Favorites"));
    auto* intro = new QLabel(
        QStringLiteral("The pages of these favorites were found elsewhere on the server. Repair points the "
                       "ticked favorites at their likely new home; \"qx-admin repair --undo\" puts the files back."),
        this);
    intro->setWordWrap(true);
    auto* caption = new QLabel(QStringLiteral("&Moved pages:"), this);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("moves"));
    list_->setAccessibleName(QStringLiteral("Moved pages"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({QStringLiteral("Favorite"), QStringLiteral("Old target"), QStringLiteral("Likely new home"),
                            QStringLiteral("Confidence")});
    for (const ctlClientTab::MovedFavorite& move : moves_) {
        // Rows are appended in moves_ order, which chosen() relies on when it pairs row i with
        // moves_.at(i).
        auto* item = new QTreeWidgetItem(list_,
                                         {move.location, QDir::toNativeSeparators(move.oldPath),
                                          QDir::toNativeSeparators(move.newPath),
                                          move.high ? QStringLiteral("high") : QStringLiteral("low")});
        // The check box lives in column 0 only; chosen() reads that column.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, move.high ? Qt::Checked : Qt::Unchecked);
        // The tool tips carry the full texts, which the elided columns may cut.
        item->setToolTip(0, move.location);
        item->setToolTip(1, QDir::toNativeSeparators(move.oldPath));
        item->setToolTip(2, QDir::toNativeSeparators(move.newPath));
    }
    // The paths share their start, the locations their book: their ends stay in view.
    list_->setTextElideMode(Qt::ElideLeft);
    list_->header()->setStretchLastSection(false);
    // All columns stretch except Confidence, which keeps the width of its content.
    list_->header()->setSectionResizeMode(QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // With no moves, topLevelItem(0) is null, so no row is current and Repair stays disabled.
    list_->setCurrentItem(list_->topLevelItem(0));
    caption->setBuddy(list_);

    auto* buttons = new QDialogButtonBox(this);
    repair_ = buttons->addButton(QStringLiteral("&Repair"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    repair_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Any item change, including a tick, recomputes the button's state.
    connect(list_, &QTreeWidget::itemChanged, this, &MoveReviewDialog::updateRepair);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(caption);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(900, 360);
    list_->setFocus();
    // Needed because the rows were ticked before the connection existed, so those ticks fired
    // nothing.
    updateRepair();
}

QList<ctlClientTab::MovedFavorite> MoveReviewDialog::chosen() const
{
    QList<ctlClientTab::MovedFavorite> ticked;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        if (list_->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked.append(moves_.at(i));
    }
    return ticked;
}

// Rebuilds the whole ticked list on each change, which takes time linear in the row count.
void MoveReviewDialog::updateRepair()
{
    // Nothing ticked: nothing to repair.
    repair_->setEnabled(!chosen().isEmpty());
}

}  // namespace qx::host
