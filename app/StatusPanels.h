#pragma once

#include <QFrame>

class QTimer;

class QLabel;

// A status bar of three text panels 200, 300 and 500 pixels wide and as high
// as their font needs, and at its right end a panel naming the store; panels
// that do not fit are cut off at the store's panel rather than widening the
// window.
class StatusPanels : public QFrame {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget *parent = nullptr);

    static constexpr int PanelCount = 3;
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    // The store the tests are kept in: a file's name or host/database.
    void setStoreName(const QString &name);
    QString storeName() const;

    // A message about the program itself (a database created, a copy that
    // could not be written) over the whole bar, since at the window's design
    // width the third panel is mostly cut off; it goes after a while or on a
    // click and the panels show again.
    void showNotice(const QString &text);
    QString notice() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();
    void arrangePanels();

    QLabel *panels_[PanelCount];
    QLabel *store_;
    QString storeName_;
    QLabel *notice_;
    QTimer *noticeTimer_;
};
