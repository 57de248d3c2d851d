/*
 * Builds each line from coded segments, then on EndLine marks addresses, optionally logs it, wraps
 * it to the viewport width and hands it to lines_, which keeps line heights and the scroll
 * position. A new line is shown either by moving the pixels already on screen or by asking for one
 * repaint of the whole view, and a zero-interval timer brings the scroll bar up to date once per
 * turn of the event loop. paintEvent draws into an off-screen pixmap from the line at the scroll
 * position upwards and copies the dirty rectangle to the screen; DrawLine splits each line at its
 * wrap positions and codes into runs of one style and colour. paintEvent clears the pending flags
 * ShowNewLine sets, and a change of font, width or images rewraps every line.
 */
#include "controls/cXConsole.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <climits>

using namespace console;

TcXConsole::TcXConsole(QWidget* parent)
    : QAbstractScrollArea(parent)
    , wrap_(std::make_unique<TWrapThread>(font()))
    , color_(palette().color(QPalette::Base))
    , textColor_(palette().color(QPalette::Text))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel of the view is painted from the off-screen picture, so nothing needs erasing
    // first (no flicker), and scrolling the view can move the pixels already shown.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Single-shot with interval 0: it fires once, when control returns to the event loop.
    scrollBarSync_.setSingleShot(true);
    scrollBarSync_.setInterval(0);
    connect(&scrollBarSync_, &QTimer::timeout, this, &TcXConsole::UpdateScrollBar);
    UpdateScrollBar();
}

TcXConsole::~TcXConsole() = default;

// ---- adding lines ----

void TcXConsole::AddLine(const QString& text, std::uint32_t color)
{
    // No image, no background and style 0, then the line is closed at once.
    AppendSegment(text, -1, NoColor, color, 0);
    EndLine();
}

void TcXConsole::AppendSegment(const QString& text, int imageIndex, std::uint32_t background, std::uint32_t color,
                               int style)
{
    const QString segment = BuildSegment(text, background, color, style);
    // A segment BuildSegment turns into nothing leaves hasBuilding_ as it was, so a line made only
    // of such segments is never added.
    if (segment.isEmpty())
        return;
    building_ += segment;
    // The last segment's image index is the one the line shows.
    buildingImage_ = imageIndex;
    hasBuilding_ = true;
}

void TcXConsole::EndLine()
{
    // EndLine without any segment adds no line.
    if (!hasBuilding_)
        return;
    QString text = std::exchange(building_, QString());
    const int image = std::exchange(buildingImage_, -1);
    hasBuilding_ = false;
    if (URLRecognize)
        text = MarkAddresses(text, URLColor, ColorRef(textColor_));
    // The log is written before the line is appended, so anything raised while writing leaves
    // lines_ unchanged.
    if (LogKeep && !logFileName_.isEmpty())
        AppendLogLine(logFileName_, console::PlainText(text));

    TTextPack line = Wrapped(std::move(text), image);
    const int height = line.Height;
    const TAddOutcome outcome = lines_.Append(std::move(line), viewport()->height(), ScrollOnAdd);
    // When the view as a whole changed, the full viewport height is passed, which makes
    // ShowNewLine repaint the whole view; a followed line moves the pixels by its own height.
    if (outcome.ViewChanged || outcome.Followed)
        ShowNewLine(outcome.ViewChanged ? viewport()->height() : height);
    // The bar follows once the lines added in this turn of the event loop are in: a session
    // that logs a command and its reply in one go moves it once, not per line.
    if (!scrollBarSync_.isActive())
        scrollBarSync_.start();
}

// The first line after a paint moves the pixels already shown and leaves only the freed strip
// to paint. Lines that follow before the window paints again (a busy session adds them faster
// than the screen is refreshed) ask for one paint of the whole view instead of a pixel move
// each: the paint draws the newest lines in one go, and no line is left out.
void TcXConsole::ShowNewLine(int height)
{
    // A repaint of the whole view is already asked for and will draw this line as well.
    if (wholeViewPending_)
        return;
    // A second line before the paint, or a line at least as tall as the view, asks for the whole
    // view; otherwise a 20-pixel line in a 300-pixel view moves the shown pixels up by 20.
    if (paintPending_ || height >= viewport()->height()) {
        wholeViewPending_ = true;
        viewport()->update();
    } else {
        viewport()->scroll(0, -height);
    }
    paintPending_ = true;
}

TTextPack TcXConsole::Wrapped(QString text, int imageIndex) const
{
    TTextPack line;
    line.Text = std::move(text);
    line.ImageIndex = imageIndex;
    WrapLine(line);
    return line;
}

int TcXConsole::ImageWidth() const { return images_.isEmpty() ? 0 : images_.first().width(); }
int TcXConsole::ImageHeight() const { return images_.isEmpty() ? 0 : images_.first().height(); }

void TcXConsole::WrapLine(TTextPack& line) const
{
    // An image index outside images_ shows no image.
    const bool showsImage = line.ImageIndex >= 0 && line.ImageIndex < images_.size();
    const int width = viewport()->width();
    // With 16-pixel images wrapping needs at least 80 pixels of width; without images, 64.
    const int narrowest = images_.isEmpty() ? 64 : ImageWidth() + 64;
    if (width >= narrowest) {
        // Text starts 3 pixels right of the image, or 1 pixel from the edge; DrawLine uses the
        // same start.
        const int startX = showsImage ? ImageWidth() + 3 : 1;
        line.WrapPositions = wrap_->Wrap(line.Text, width, startX);
    } else if (line.WrapPositions.empty()) {
        line.WrapPositions = {int(line.Text.size())}; // too narrow to wrap: one row for now
    }
    // Three rows of 15 pixels give 45; a taller image makes the line as tall as the image.
    line.Height = int(line.WrapPositions.size()) * wrap_->RowHeight();
    if (showsImage)
        line.Height = std::max(line.Height, ImageHeight());
}

void TcXConsole::RewrapAll()
{
    for (int i = lines_.Count() - 1; i >= 0; --i)
        WrapLine(lines_.Line(i));
    // Heights are reported to lines_ once, after every line is rewrapped.
    lines_.HeightsChanged();
    // Remembered so resizeEvent rewraps only when the width changes.
    wrapWidth_ = viewport()->width();
}

// ---- clearing and copying ----

void TcXConsole::Clear()
{
    lines_.Clear();
    // A line still being built is dropped too.
    building_.clear();
    buildingImage_ = -1;
    hasBuilding_ = false;
    UpdateScrollBar();
    viewport()->update();
}

QString TcXConsole::PlainText() const
{
    QString text;
    for (int i = 0; i < lines_.Count(); ++i)
        text += console::PlainText(lines_.Line(i).Text) + QStringLiteral("\r\n");
    return text;
}

void TcXConsole::CopyToClipboard() const { QGuiApplication::clipboard()->setText(PlainText()); }

// ---- properties ----

void TcXConsole::SetMonochrome(bool on)
{
    monochrome_ = on;
    viewport()->update();
}

void TcXConsole::SetLogFileName(const QString& name)
{
    // An invalid name is ignored and the previous one stays.
    if (IsValidLogFileName(name))
        logFileName_ = name;
}

void TcXConsole::SetColor(const QColor& color)
{
    // An invalid colour is ignored.
    if (!color.isValid())
        return;
    color_ = color;
    viewport()->update();
}

void TcXConsole::SetBorder(bool single)
{
    setFrameStyle(single ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TcXConsole::SetVerticalScrollBar(bool on)
{
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    UpdateScrollBar();
}

void TcXConsole::SetImages(QList<QPixmap> images)
{
    images_ = std::move(images);
    // Images change where text starts and how high lines are, so every line is rewrapped.
    RewrapAll();
    UpdateScrollBar();
    viewport()->update();
}

// ---- scrolling ----

void TcXConsole::ScrollTo(std::int64_t position)
{
    lines_.ScrollTo(position);
    UpdateScrollBar();
    viewport()->update();
}

void TcXConsole::UpdateScrollBar()
{
    // The bar is brought up to date now, so the pending sync is dropped.
    scrollBarSync_.stop();
    // Setting the value makes the base class call scrollContentsBy, which must not scroll lines_
    // back.
    settingScrollBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    // The bar takes an int, so heights beyond INT_MAX are clamped.
    const int total = int(std::min<std::int64_t>(lines_.TotalHeight(), INT_MAX));
    // The position is measured to the view's bottom edge, so the minimum of one row keeps the
    // first row shown: a total of 1000 with 15-pixel rows gives 15 to 1000.
    bar->setRange(std::min(wrap_->RowHeight(), total), total);
    bar->setSingleStep(wrap_->RowHeight());
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setValue(int(std::min<std::int64_t>(lines_.ScrollPosition(), INT_MAX)));
    settingScrollBar_ = false;
}

void TcXConsole::scrollContentsBy(int, int)
{
    // Ignored while UpdateScrollBar itself sets the bar.
    if (settingScrollBar_)
        return;
    lines_.ScrollTo(verticalScrollBar()->value());
    viewport()->update();
}

// ---- geometry and drawing ----

void TcXConsole::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QSize size = viewport()->size();
    // Views under 31 pixels each way are not rewrapped.
    if (size.width() >= 31 && size.height() >= 31 && size.width() != wrapWidth_)
        RewrapAll();
    UpdateScrollBar();
    viewport()->update();
}

void TcXConsole::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The row height and the drawing fonts follow the new font.
        wrap_ = std::make_unique<TWrapThread>(font());
        RewrapAll();
        UpdateScrollBar();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        // Only the text colour follows the palette; the background colour is the one SetColor set.
        textColor_ = palette().color(QPalette::Text);
    }
}

void TcXConsole::paintEvent(QPaintEvent* event)
{
    const QSize size = viewport()->size();
    // Too small to paint anything.
    if (size.width() <= 2 || size.height() <= 2)
        return;
    const qreal ratio = viewport()->devicePixelRatioF();
    // The pixmap is in device pixels: a 400 by 300 view at ratio 2 needs 800 by 600.
    if (image_.size() != size * ratio) {
        image_ = QPixmap(size * ratio);
        image_.setDevicePixelRatio(ratio);
    }
    const QRect dirty = event->rect();
    // The paint answers every pending request, so the next line may move pixels again.
    paintPending_ = false;
    wholeViewPending_ = false;
    {
        QPainter painter(&image_);
        painter.fillRect(dirty, color_);
        // Bottom-up: the line holding the scroll position sits on the bottom edge, older lines
        // above it until the top of the area to paint is passed.
        std::int64_t top = 0;
        // LineAt gives the index of the line holding the scroll position and its top, or -1 when
        // there is none.
        int index = lines_.LineAt(lines_.ScrollPosition(), &top);
        if (index >= 0) {
            // A view 300 high, a position of 1000 and a line top of 990 put that line's top at y
            // 290.
            std::int64_t y = size.height() - (lines_.ScrollPosition() - top);
            // Stops once a line ends above the dirty rectangle's top.
            for (; index >= 0 && y + lines_.Line(index).Height > dirty.top(); --index) {
                // Lines entirely below the dirty rectangle are skipped but still step y up.
                if (y <= dirty.bottom())
                    DrawLine(painter, lines_.Line(index), int(y));
                if (index > 0)
                    y -= lines_.Line(index - 1).Height;
            }
        }
    }
    QPainter screen(viewport());
    // The dirty rectangle is copied from the pixmap scaled to device pixels.
    screen.drawPixmap(dirty, image_, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}

void TcXConsole::DrawLine(QPainter& painter, const TTextPack& line, int top) const
{
    const bool showsImage = line.ImageIndex >= 0 && line.ImageIndex < images_.size();
    if (showsImage)
        painter.drawPixmap(2, top, images_.at(line.ImageIndex));
    const int startX = showsImage ? ImageWidth() + 3 : 1;
    const int rowHeight = wrap_->RowHeight();

    int style = 0;
    QColor color = textColor_;
    QColor background;
    int x = startX;
    int y = top;
    QString run;
    // Draws the collected run in the current style and colours, filling a background first when
    // one is set, and moves x past it.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const QFontMetrics& metrics = wrap_->MetricsFor(style);
        const int width = metrics.horizontalAdvance(run);
        if (background.isValid())
            painter.fillRect(x, y, width, rowHeight, background);
        painter.setFont(wrap_->FontFor(style));
        painter.setPen(color);
        // The text is centred in the row: a row of 18 with a font 14 high and an ascent of 11 puts
        // the baseline at y + 13.
        painter.drawText(x, y + (rowHeight - metrics.height()) / 2 + metrics.ascent(), run);
        x += width;
        run.clear();
    };

    const QString& text = line.Text;
    std::size_t row = 0;
    for (qsizetype i = 0; i < text.size();) {
        // Each wrap position is the index where the next row starts; the last entry is the end of
        // the text, so it never starts a row.
        if (row + 1 < line.WrapPositions.size() && i == line.WrapPositions[row]) {
            flush();
            ++row;
            x = startX;
            y += rowHeight;
            continue;
        }
        // A nonzero length means a code starts here; it ends the current run.
        if (const qsizetype code = CodeLength(text, i)) {
            flush();
            const std::uint32_t value = CodeValue(text, i);
            const QChar kind = text.at(i);
            if (kind == kStyleCode)
                style = int(value) & 15;
            else if (kind == kColorCode && !monochrome_)
                color = ColorOfRef(value);
            else if (kind == kBackgroundCode && !monochrome_)
                background = ColorOfRef(value);
            i += code;
            continue;
        }
        run += text.at(i++);
    }
    // Draws what is left after the last code or wrap.
    flush();
}
