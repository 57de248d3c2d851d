#pragma once
// TcXConsole: the session log. A bounded list of coloured lines wrapped at word boundaries to
// the view's width and drawn bottom-up, following the newest line unless the user scrolled back;
// addresses can be underlined, the text copied as plain text and every line appended to a file.
#include "controls/ConsoleLines.h"
#include "controls/ConsoleLogFile.h"
#include "controls/ConsoleText.h"
#include "controls/ConsoleWrap.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QTimer>

#include <memory>

class TcXConsole : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr std::uint32_t NoColor = console::kNoColor;

    explicit TcXConsole(QWidget* parent = nullptr);
    ~TcXConsole() override;

    // Adds one line in a text colour (0xBBGGRR, or NoColor for the font's colour) with normal
    // style, no background and no icon. Raises console::TConsoleLogError when LogKeep is on
    // and the log file cannot be written (the line is then not added).
    void AddLine(const QString& text, std::uint32_t color);
    void AddLine(const QString& text, const QColor& color) { AddLine(text, console::ColorRef(color)); }
    // The steps AddLine is made of: segments of one line, each with its own codes, then the end.
    void AppendSegment(const QString& text, int imageIndex, std::uint32_t background, std::uint32_t color, int style);
    void EndLine();

    void Clear();
    void CopyToClipboard() const;
    // Every line without codes, each followed by CR LF (what CopyToClipboard puts there).
    QString PlainText() const;

    // ---- properties ----
    int Count() const { return lines_.Count(); }
    const console::TTextPack& Line(int index) const { return lines_.Line(index); }
    int MaxLines() const { return lines_.MaxLines(); }
    void SetMaxLines(int value) { lines_.SetMaxLines(value); }
    int MaxRemove() const { return lines_.MaxRemove(); }
    void SetMaxRemove(int value) { lines_.SetMaxRemove(value); }
    bool ScrollOnAdd = true;
    bool LogKeep = false;
    bool URLRecognize = true;
    bool Monochrome() const { return monochrome_; }
    void SetMonochrome(bool on);
    std::uint32_t URLColor = 0xFF0000; // blue
    QString LogFileName() const { return logFileName_; }
    void SetLogFileName(const QString& name);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    // BorderStyle: a sunken (3-D) frame, or none.
    void SetBorder(bool single);
    // ScrollBars: none (the default) or a vertical bar, shown always.
    bool VerticalScrollBar() const { return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn; }
    void SetVerticalScrollBar(bool on);
    // Icons shown at the start of lines whose image index selects one.
    void SetImages(QList<QPixmap> images);

    // ---- view state ----
    int RowHeight() const { return wrap_->RowHeight(); }
    std::int64_t TotalHeight() const { return lines_.TotalHeight(); }
    std::int64_t ScrollPosition() const { return lines_.ScrollPosition(); }
    void ScrollTo(std::int64_t position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    console::TTextPack Wrapped(QString text, int imageIndex) const;
    void WrapLine(console::TTextPack& line) const;
    int ImageWidth() const;
    int ImageHeight() const;
    void RewrapAll();
    void UpdateScrollBar();
    void ShowNewLine(int height);
    void DrawLine(QPainter& painter, const console::TTextPack& line, int top) const;

    console::TLines lines_;
    std::unique_ptr<console::TWrapThread> wrap_;
    QString building_; // the line being built, empty when none
    int buildingImage_ = -1;
    bool hasBuilding_ = false;
    QString logFileName_;
    QColor color_;
    QColor textColor_;
    bool monochrome_ = false;
    QList<QPixmap> images_;
    QPixmap image_; // the off-screen picture of the view
    int wrapWidth_ = 0;
    bool settingScrollBar_ = false;
    // A paint of the view is asked for and has not happened yet (pixels moved, or the whole view).
    bool paintPending_ = false;
    bool wholeViewPending_ = false;
    QTimer scrollBarSync_; // brings the bar up to the lines added, at the end of the turn
};
