#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace qx::test {

// What a form's shown controls need against where they stand: each finding names the
// control and the fault. A control is clipped when it is smaller than its text or the style
// needs (a label's text, a button's caption, an option's circle and text, a frame's title, a
// drop-down list's or progress bar's height); two controls of one container overlap when
// what they draw meets (a label draws its text only, aligned in its rectangle; an option
// button its circle and text); a control leaves its container or covers the title of its
// frame. Lists are left out of the needs: they scroll by design.
class LayoutFaults {
public:
    static QStringList of(const QWidget* form)
    {
        LayoutFaults faults;
        faults.container(form);
        return faults.found_;
    }

private:
    static QString name(const QWidget* w)
    {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
    static QString text(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    static QString text(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

    // Frames and plain widgets hold controls; everything else draws its own insides.
    static bool holdsControls(const QWidget* w)
    {
        return qobject_cast<const QGroupBox*>(w) || w->metaObject() == &QWidget::staticMetaObject
            || w->metaObject() == &QFrame::staticMetaObject;
    }

    // The size a label's text takes inside its rectangle.
    static QSize labelText(const QLabel* label)
    {
        if (label->wordWrap())
            return {label->width(), label->heightForWidth(label->width())};
        return label->sizeHint();
    }

    // What an option or check button draws: its indicator and its text (the rest of its
    // rectangle is its focus frame's room).
    static QRect indicatorAndText(const QAbstractButton* button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton*>(button);
        const QStyle* style = button->style();
        const QRect indicator = style->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
        const QRect contents = style->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        const QRect text = button->fontMetrics().boundingRect(
            contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, button->text());
        return (indicator | text).translated(button->pos());
    }

    // Where a control draws, in its container.
    static QRect drawn(const QWidget* w)
    {
        if (const auto* button = qobject_cast<const QAbstractButton*>(w);
            button && !qobject_cast<const QPushButton*>(w))
            return indicatorAndText(button);
        const auto* label = qobject_cast<const QLabel*>(w);
        if (!label)
            return w->geometry();
        if (label->text().isEmpty())
            return {};
        const QSize size = labelText(label).boundedTo(label->size());
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, label->geometry());
    }

    static QRect titleOf(const QGroupBox* frame)
    {
        if (frame->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.lineWidth = 1;
        option.textAlignment = frame->alignment();
        return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    }

    void fault(const QWidget* w, const QString& what) { found_ << name(w) + QStringLiteral(": ") + what; }

    void needs(const QWidget* w)
    {
        const QSize has = w->size();
        QSize needed;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (!label->text().isEmpty())
                needed = labelText(label);
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            const QString caption = QString(button->text()).remove(QLatin1Char('&'));
            needed = {button->fontMetrics().horizontalAdvance(caption), button->minimumSizeHint().height()};
        } else if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w)) {
            needed = qobject_cast<const QGroupBox*>(w) ? w->minimumSizeHint() : w->sizeHint();
        } else if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QProgressBar*>(w)) {
            needed = {0, w->minimumSizeHint().height()};
        }
        if (needed.isValid() && (needed.width() > has.width() || needed.height() > has.height()))
            fault(w, QStringLiteral("clipped: needs %1, has %2").arg(text(needed), text(has)));
    }

    void container(const QWidget* parent)
    {
        QList<const QWidget*> shown;
        for (const QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isWindow() && w->isVisibleTo(parent) && !w->isHidden())
                shown << w;
        }
        const auto* frame = qobject_cast<const QGroupBox*>(parent);
        const QRect title = frame ? titleOf(frame) : QRect();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QWidget* w = shown[i];
            needs(w);
            if (!parent->rect().contains(w->geometry()))
                fault(
                    w,
                    QStringLiteral("leaves %1: %2 in %3").arg(name(parent), text(w->geometry()), text(parent->rect())));
            if (!drawn(w).isEmpty() && drawn(w).intersects(title))
                fault(w, QStringLiteral("covers the title of %1").arg(name(parent)));
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                const QRect a = drawn(w), b = drawn(shown[j]);
                if (!a.isEmpty() && !b.isEmpty() && a.intersects(b))
                    fault(w, QStringLiteral("overlaps %1: %2 and %3").arg(name(shown[j]), text(a), text(b)));
            }
            if (holdsControls(w) && !qobject_cast<const QAbstractItemView*>(w))
                container(w);
        }
    }

    QStringList found_;
};

}  // namespace qx::test
