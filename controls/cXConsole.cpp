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
    , m_wrap(std::make_unique<TWrapThread>(font()))
    , m_color(palette().color(QPalette::Base))
    , m_textColor(palette().color(QPalette::Text))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel of the view is painted from the off-screen picture, so nothing needs erasing
    // first (no flicker), and scrolling the view can move the pixels already shown.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    UpdateScrollBar();
}

TcXConsole::~TcXConsole() = default;

// ---- adding lines ----

void TcXConsole::AddLine(const QString& text, std::uint32_t color)
{
    AppendSegment(text, -1, NoColor, color, 0);
    EndLine();
}

void TcXConsole::AppendSegment(const QString& text, int imageIndex, std::uint32_t background, std::uint32_t color,
                               int style)
{
    const QString segment = BuildSegment(text, background, color, style);
    if (segment.isEmpty())
        return;
    m_building += segment;
    m_buildingImage = imageIndex;
    m_hasBuilding = true;
}

void TcXConsole::EndLine()
{
    if (!m_hasBuilding)
        return;
    QString text = std::exchange(m_building, QString());
    const int image = std::exchange(m_buildingImage, -1);
    m_hasBuilding = false;
    if (URLRecognize)
        text = MarkAddresses(text, URLColor, ColorRef(m_textColor));
    if (LogKeep && !m_logFileName.isEmpty())
        AppendLogLine(m_logFileName, console::PlainText(text));

    TTextPack line = Wrapped(std::move(text), image);
    const int height = line.Height;
    const TAddOutcome outcome = m_lines.Append(std::move(line), viewport()->height(), ScrollOnAdd);
    if (outcome.ViewChanged || height >= viewport()->height())
        viewport()->update();
    else if (outcome.Followed)
        viewport()->scroll(0, -height); // only the freed strip at the bottom is painted
    UpdateScrollBar();
}

TTextPack TcXConsole::Wrapped(QString text, int imageIndex) const
{
    TTextPack line;
    line.Text = std::move(text);
    line.ImageIndex = imageIndex;
    WrapLine(line);
    return line;
}

int TcXConsole::ImageWidth() const { return m_images.isEmpty() ? 0 : m_images.first().width(); }
int TcXConsole::ImageHeight() const { return m_images.isEmpty() ? 0 : m_images.first().height(); }

void TcXConsole::WrapLine(TTextPack& line) const
{
    const bool showsImage = line.ImageIndex >= 0 && line.ImageIndex < m_images.size();
    const int width = viewport()->width();
    const int narrowest = m_images.isEmpty() ? 64 : ImageWidth() + 64;
    if (width >= narrowest) {
        const int startX = showsImage ? ImageWidth() + 3 : 1;
        line.WrapPositions = m_wrap->Wrap(line.Text, width, startX);
    } else if (line.WrapPositions.empty()) {
        line.WrapPositions = {int(line.Text.size())}; // too narrow to wrap: one row for now
    }
    line.Height = int(line.WrapPositions.size()) * m_wrap->RowHeight();
    if (showsImage)
        line.Height = std::max(line.Height, ImageHeight());
}

void TcXConsole::RewrapAll()
{
    for (int i = m_lines.Count() - 1; i >= 0; --i)
        WrapLine(m_lines.Line(i));
    m_lines.HeightsChanged();
    m_wrapWidth = viewport()->width();
}

// ---- clearing and copying ----

void TcXConsole::Clear()
{
    m_lines.Clear();
    m_building.clear();
    m_buildingImage = -1;
    m_hasBuilding = false;
    UpdateScrollBar();
    viewport()->update();
}

QString TcXConsole::PlainText() const
{
    QString text;
    for (int i = 0; i < m_lines.Count(); ++i)
        text += console::PlainText(m_lines.Line(i).Text) + QStringLiteral("\r\n");
    return text;
}

void TcXConsole::CopyToClipboard() const { QGuiApplication::clipboard()->setText(PlainText()); }

// ---- properties ----

void TcXConsole::SetMonochrome(bool on)
{
    m_monochrome = on;
    viewport()->update();
}

void TcXConsole::SetLogFileName(const QString& name)
{
    if (IsValidLogFileName(name))
        m_logFileName = name;
}

void TcXConsole::SetColor(const QColor& color)
{
    if (!color.isValid())
        return;
    m_color = color;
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
    m_images = std::move(images);
    RewrapAll();
    UpdateScrollBar();
    viewport()->update();
}

// ---- scrolling ----

void TcXConsole::ScrollTo(std::int64_t position)
{
    m_lines.ScrollTo(position);
    UpdateScrollBar();
    viewport()->update();
}

void TcXConsole::UpdateScrollBar()
{
    m_settingScrollBar = true;
    QScrollBar* bar = verticalScrollBar();
    const int total = int(std::min<std::int64_t>(m_lines.TotalHeight(), INT_MAX));
    bar->setRange(std::min(m_wrap->RowHeight(), total), total);
    bar->setSingleStep(m_wrap->RowHeight());
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setValue(int(std::min<std::int64_t>(m_lines.ScrollPosition(), INT_MAX)));
    m_settingScrollBar = false;
}

void TcXConsole::scrollContentsBy(int, int)
{
    if (m_settingScrollBar)
        return;
    m_lines.ScrollTo(verticalScrollBar()->value());
    viewport()->update();
}

// ---- geometry and drawing ----

void TcXConsole::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QSize size = viewport()->size();
    if (size.width() >= 31 && size.height() >= 31 && size.width() != m_wrapWidth)
        RewrapAll();
    UpdateScrollBar();
    viewport()->update();
}

void TcXConsole::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The row height and the drawing fonts follow the new font.
        m_wrap = std::make_unique<TWrapThread>(font());
        RewrapAll();
        UpdateScrollBar();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        m_textColor = palette().color(QPalette::Text);
    }
}

void TcXConsole::paintEvent(QPaintEvent* event)
{
    const QSize size = viewport()->size();
    if (size.width() <= 2 || size.height() <= 2)
        return;
    const qreal ratio = viewport()->devicePixelRatioF();
    if (m_image.size() != size * ratio) {
        m_image = QPixmap(size * ratio);
        m_image.setDevicePixelRatio(ratio);
    }
    const QRect dirty = event->rect();
    {
        QPainter painter(&m_image);
        painter.fillRect(dirty, m_color);
        // Bottom-up: the line holding the scroll position sits on the bottom edge, older lines
        // above it until the top of the area to paint is passed.
        std::int64_t top = 0;
        int index = m_lines.LineAt(m_lines.ScrollPosition(), &top);
        if (index >= 0) {
            std::int64_t y = size.height() - (m_lines.ScrollPosition() - top);
            for (; index >= 0 && y + m_lines.Line(index).Height > dirty.top(); --index) {
                if (y <= dirty.bottom())
                    DrawLine(painter, m_lines.Line(index), int(y));
                if (index > 0)
                    y -= m_lines.Line(index - 1).Height;
            }
        }
    }
    QPainter screen(viewport());
    screen.drawPixmap(dirty, m_image, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}

void TcXConsole::DrawLine(QPainter& painter, const TTextPack& line, int top) const
{
    const bool showsImage = line.ImageIndex >= 0 && line.ImageIndex < m_images.size();
    if (showsImage)
        painter.drawPixmap(2, top, m_images.at(line.ImageIndex));
    const int startX = showsImage ? ImageWidth() + 3 : 1;
    const int rowHeight = m_wrap->RowHeight();

    int style = 0;
    QColor color = m_textColor;
    QColor background;
    int x = startX;
    int y = top;
    QString run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const QFontMetrics& metrics = m_wrap->MetricsFor(style);
        const int width = metrics.horizontalAdvance(run);
        if (background.isValid())
            painter.fillRect(x, y, width, rowHeight, background);
        painter.setFont(m_wrap->FontFor(style));
        painter.setPen(color);
        painter.drawText(x, y + (rowHeight - metrics.height()) / 2 + metrics.ascent(), run);
        x += width;
        run.clear();
    };

    const QString& text = line.Text;
    std::size_t row = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (row + 1 < line.WrapPositions.size() && i == line.WrapPositions[row]) {
            flush();
            ++row;
            x = startX;
            y += rowHeight;
            continue;
        }
        if (const qsizetype code = CodeLength(text, i)) {
            flush();
            const std::uint32_t value = CodeValue(text, i);
            const QChar kind = text.at(i);
            if (kind == kStyleCode)
                style = int(value) & 15;
            else if (kind == kColorCode && !m_monochrome)
                color = ColorOfRef(value);
            else if (kind == kBackgroundCode && !m_monochrome)
                background = ColorOfRef(value);
            i += code;
            continue;
        }
        run += text.at(i++);
    }
    flush();
}
