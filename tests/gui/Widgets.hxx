// Finding the real widgets of a window as a user finds them, by what they show, and clicking a
// list's lines as a user does.
#pragma once

#include <QAction>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace tessaril::testing
{

// The first widget of that kind showing text (a button's caption, a line's text).
template <class W> W* ByText(QWidget* window, const QString& text)
{
    for (W* widget : window->findChildren<W*>())
        if (widget->text() == text)
            return widget;
    return nullptr;
}

// The menu item of that caption, access key included.
inline QAction* MenuAction(QWidget* window, const QString& caption)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == caption)
            return action;
    return nullptr;
}

inline QStringList Items(const QListWidget& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    return items;
}

inline void ClickLine(QListWidget* list, int line, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(line)).center());
}

} // namespace tessaril::testing
