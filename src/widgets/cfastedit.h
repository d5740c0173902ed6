#pragma once

#include <QLabel>

// The label that hosts the embedded entry editor in the item preview. Its
// minimum size can be frozen: while setting the minimum size is not allowed,
// resizes and new minimums never go below the frozen size. Its left edge
// stays at 0 of its parent unless it is placed further left.
//
// The sizing functions hide QWidget's and act only when called on a
// CFastEdit.
class CFastEdit : public QLabel
{
    Q_OBJECT
public:
    explicit CFastEdit(QWidget *parent = nullptr);

    // false freezes the current minimum size as the floor.
    void setAllowSetMinimumSize(bool allow);
    bool allowSetMinimumSize() const { return m_allow; }
    QSize frozenMinimumSize() const { return m_frozen; }

    void resize(int w, int h);
    void resize(const QSize &size) { resize(size.width(), size.height()); }
    void setMinimumSize(int w, int h);
    void setMinimumSize(const QSize &size) { setMinimumSize(size.width(), size.height()); }
    void setMinimumWidth(int w);

protected:
    void moveEvent(QMoveEvent *event) override;

private:
    bool m_allow = true;
    QSize m_frozen = QSize(-1, -1);
};
