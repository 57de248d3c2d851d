#pragma once
// TUrlLabel: a text label that is a hyperlink. Blue and underlined with a hand cursor; while the
// left button is held it shows ActiveColor; a click opens URL (or the caption when URL is blank)
// with the desktop's handler, so a web address opens the browser and a "mailto:" link the mail
// program. Its context menu copies the caption.
#include <QColor>
#include <QLabel>
#include <QUrl>

#include <functional>

class QMenu;

class TUrlLabel : public QLabel {
    Q_OBJECT
public:
    explicit TUrlLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    QString URL;
    // 8388736: purple.
    QColor ActiveColor = QColor(0x80, 0x00, 0x80);

    // What a click opens: URL, or the caption when URL is blank after trimming.
    QUrl LinkTarget() const;
    // The colour the text is drawn in now.
    QColor TextColor() const { return textColor_; }

    // How links are opened; the desktop's handler unless a test replaces it.
    std::function<bool(const QUrl&)> Opener;

    QMenu* ContextMenu() const { return menu_; }
    void CopyCaption() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SetTextColor(const QColor& color);

    QColor textColor_;
    QMenu* menu_;
};
