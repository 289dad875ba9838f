#pragma once

#include <QFrame>

class QLabel;

// A status bar of three text panels 200, 300 and 500 pixels wide; panels
// that do not fit the window are cut off at its edge rather than widening it.
class StatusPanels : public QFrame {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget *parent = nullptr);

    static constexpr int PanelCount = 3;
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

private:
    QLabel *panels_[PanelCount];
};
