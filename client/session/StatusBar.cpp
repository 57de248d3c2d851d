#include "client/session/StatusBar.h"

#include "client/panes/PaneText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

#include <algorithm>

namespace {
constexpr int kMeterTextWidth = 250;
constexpr int kProgressWidth = 150;
constexpr int kElapsedWidth = 115;
constexpr int kRemainWidth = 110;
constexpr int kCollapsedWidth = 5;

// The meter's widths were laid down for a small system font; in the desktop's font the usual texts
// of a panel can need more, and a cut text ("Elapsed: 00:00:0") says nothing. A panel is as wide as
// its longest usual text needs (samples of the widest digits), and never narrower than its width.
int PanelRoom(const QWidget* panel, int width, std::initializer_list<QLatin1StringView> samples, int padding)
{
    const QFontMetrics metrics = panel->fontMetrics();
    for (const QLatin1StringView sample : samples)
        width = std::max(width, metrics.horizontalAdvance(QString(sample)) + padding);
    return width;
}

int LabelPadding(const QLabel* label)
{
    const QMargins margins = label->contentsMargins();
    return margins.left() + margins.right() + 2 * label->frameWidth() + 2;
}
} // namespace

TProgressPanel::TProgressPanel(const TTransferMeter& meter, QWidget* parent) : QWidget(parent), meter_(meter)
{
    setObjectName(QStringLiteral("StatusProgress"));
}

QSize TProgressPanel::sizeHint() const
{
    return {kProgressWidth, fontMetrics().height() + 4};
}

void TProgressPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (width() <= kCollapsedWidth || !meter_.Ticked())
        return;
    painter.fillRect(QRect(0, 0, ProgressBarWidth(width(), meter_.Percent()), height()), QColor(255, 255, 0));
    painter.setPen(palette().windowText().color());
    painter.drawText(QRect(2, 2, width() - 2, height() - 2), Qt::AlignLeft | Qt::AlignTop, meter_.MeterText());
}

TStatusBar::TStatusBar(QStatusBar* bar, QObject* parent) : QObject(parent), bar_(bar), host_(new QWidget(bar))
{
    host_->setObjectName(QStringLiteral("StatusPanels"));
    host_->setMinimumWidth(0);
    bar_->addWidget(host_, 1);
    host_->installEventFilter(this);

    labels_[0] = NewPanel("StatusPanel0");
    labels_[1] = NewPanel("StatusPanel1");
    progress_ = new TProgressPanel(meter_, host_);
    labels_[2] = NewPanel("StatusPanel2");
    labels_[3] = NewPanel("StatusPanel3");
    labels_[4] = NewPanel("StatusPanel4");
    host_->setMinimumHeight(labels_[0]->sizeHint().height());
    security_ = new QLabel(bar_);
    security_->setObjectName(QStringLiteral("StatusSecurity"));
    security_->setTextFormat(Qt::PlainText);
    security_->setFrameShape(QFrame::Panel);
    security_->setFrameShadow(QFrame::Sunken);
    security_->setContentsMargins(4, 0, 4, 0);
    security_->setVisible(false);
    bar_->addPermanentWidget(security_);
    Relayout();

    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TStatusBar::MeterTick);
    batchTimer_.setInterval(1000);
    connect(&batchTimer_, &QTimer::timeout, this, &TStatusBar::BatchTick);
}

QLabel* TStatusBar::NewPanel(const char* name)
{
    auto* label = new QLabel(host_);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);  // the panels show server replies
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

bool TStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        Relayout();
    return QObject::eventFilter(watched, event);
}

void TStatusBar::Relayout()
{
    const int height = host_->height();
    int x = 0;
    // Each panel's size is fixed where it is placed: the panels are laid out here, not by a
    // layout, and a panel of fixed size does not ask its parent to lay out again when its text
    // changes (during a batch that is every file).
    auto place = [&](QWidget* panel, int width, bool last) {
        if (last)
            width = std::max(0, host_->width() - x);
        panel->setFixedSize(width, height);
        panel->move(x, 0);
        panel->setVisible(true);
        x += width;
    };
    labels_[1]->setVisible(false);
    progress_->setVisible(false);
    for (int i = 2; i < 5; ++i)
        labels_[i]->setVisible(false);
    place(labels_[0], widths_[0], false);
    if (!meterShown_) {
        place(labels_[1], widths_[1], false);
        return;
    }
    place(progress_, widths_[1], false);
    place(labels_[2], widths_[2], false);
    place(labels_[3], widths_[3], false);
    place(labels_[4], 0, true);
}

void TStatusBar::SetPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < int(labels_.size()))
        labels_[panel]->setText(text);
}

void TStatusBar::SetSecurityText(const QString& text)
{
    security_->setText(text);
    security_->setVisible(!text.isEmpty());
}

QString TStatusBar::SecurityText() const
{
    return security_->text();
}

QString TStatusBar::PanelText(int panel) const
{
    if (panel == 1 && meterShown_)
        return meter_.MeterText();
    if (panel >= 0 && panel < int(labels_.size()))
        return labels_[panel]->text();
    return {};
}

int TStatusBar::PanelWidth(int panel) const
{
    if (panel < 0 || panel >= PanelCount())
        return 0;
    if (panel == 4)
        return labels_[4]->width();
    return widths_[panel];
}

void TStatusBar::LayoutForWidth(int windowWidth, bool maximized)
{
    // While a batch runs the meter owns the bar.
    if (meterShown_)
        return;
    widths_[0] = widths_[1] = std::max(kCollapsedWidth, windowWidth / 2);
    bar_->setSizeGripEnabled(!maximized);
    Relayout();
}

void TStatusBar::StartTransferMeter()
{
    if (meterShown_)
        return;
    meterShown_ = true;
    // The meter text is drawn 2 pixels in from the panel's edge.
    widths_ = {kMeterTextWidth,
               PanelRoom(progress_, kProgressWidth,
                         {QLatin1StringView("00000000000 (0000000.00 k/sec)"),
                          QLatin1StringView("00000000000 (000000000.00 cps)")},
                         6),
               PanelRoom(labels_[2], kElapsedWidth, {QLatin1StringView("Elapsed: 00:00:00")}, LabelPadding(labels_[2])),
               PanelRoom(labels_[3], kRemainWidth, {QLatin1StringView("Remain: 00:00:00")}, LabelPadding(labels_[3])),
               0};
    meter_.Batch = {};
    labels_[4]->clear();
    batchTimer_.start();
    Relayout();
}

void TStatusBar::StopTransferMeter(int localPaneWidth)
{
    timer_.stop();
    batchTimer_.stop();
    labels_[4]->clear();
    meterShown_ = false;
    widths_[0] = std::max(kCollapsedWidth, localPaneWidth);
    widths_[1] = kCollapsedWidth;
    labels_[1]->clear();
    Relayout();
}

void TStatusBar::ResetTransferMeter()
{
    timer_.stop();
    meter_.Reset();
    // Between two small files the panels are mostly empty already; clearing an empty label
    // still asks the status bar to lay itself out again, once per file of a batch.
    for (int panel : {1, 2, 3})
        if (!labels_[panel]->text().isEmpty())
            labels_[panel]->clear();
    progress_->update();
}

void TStatusBar::StartMeterTimer()
{
    if (!timer_.isActive())
        timer_.start();
}

void TStatusBar::MeterTick()
{
    const auto [moved, resumed] = Progress ? Progress() : std::pair<qint64, qint64>{0, 0};
    const TMeterTick tick = meter_.Tick(moved, resumed);
    labels_[2]->setText(tick.ElapsedText);
    if (!tick.RemainText.isEmpty())
        labels_[3]->setText(tick.RemainText);
    if (!tick.Title.isEmpty())
        emit TitleChanged(tick.Title);
    progress_->update();
}

void TStatusBar::BatchFileDone(qint64 bytes)
{
    ++meter_.Batch.Files;
    meter_.Batch.Bytes += bytes;
}

void TStatusBar::BatchTick()
{
    labels_[4]->setText(BatchProgressText(meter_.Batch.Files, FormatByteCount(meter_.Batch.Bytes), meter_.FileCount));
}
