#pragma once

#include "cinfodlgwin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// Answers the message boxes of a test as they come up: records each box's
// texts and parent, ticks "Do not ask me again" when asked to, and presses
// the button whose caption is next in the answers (or closes the box when
// there is none or the answer is empty).
class BoxAnswers : public QObject
{
public:
    struct Box
    {
        QString text;
        QWidget *parent = nullptr;
    };

    BoxAnswers()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswers::check);
        m_timer.start();
    }

    QStringList answers;
    bool tick = false;
    QList<Box> boxes;

    QStringList texts() const
    {
        QStringList all;
        for (const Box &box : boxes)
            all.append(box.text);
        return all;
    }

private:
    void check()
    {
        auto *box = qobject_cast<CInfoDlgWin *>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        m_last = box;
        Box seen;
        seen.parent = box->parentWidget();
        const auto labels = box->findChildren<QLabel *>();
        for (QLabel *label : labels)
            seen.text += label->text();
        boxes.append(seen);
        if (tick) {
            const auto checks = box->findChildren<QCheckBox *>();
            for (QCheckBox *check : checks)
                check->setChecked(true);
        }
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (!answer.isEmpty()) {
            const auto buttons = box->findChildren<QAbstractButton *>();
            for (QAbstractButton *button : buttons) {
                if (button->isVisibleTo(box)
                    && button->text().compare(answer, Qt::CaseInsensitive) == 0) {
                    button->click();
                    return;
                }
            }
        }
        box->close();
    }

    QTimer m_timer;
    QPointer<CInfoDlgWin> m_last;
};
