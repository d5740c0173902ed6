#pragma once

#include <QtGlobal>
#include <qnamespace.h>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// A plain row or column of widgets laid on a parent widget: no spacing, no
// margin, fixed to its contents' size, left-aligned. The Qt layout becomes
// the parent's layout and belongs to it.
class BoxLayout
{
public:
    BoxLayout(bool horizontal, QWidget *parent);

    void addWidget(QWidget *widget);
    void setAlignment(Qt::Alignment alignment);

    bool isHorizontal() const { return m_horizontal; }
    // The created Qt layout (the other one is null).
    QHBoxLayout *hLayout() const { return m_hLayout; }
    QVBoxLayout *vLayout() const { return m_vLayout; }
    QBoxLayout *layout() const;

private:
    QHBoxLayout *m_hLayout = nullptr;
    QVBoxLayout *m_vLayout = nullptr;
    bool m_horizontal;
};

class HBoxLayout : public BoxLayout
{
public:
    explicit HBoxLayout(QWidget *parent)
        : BoxLayout(true, parent)
    {
    }
};
