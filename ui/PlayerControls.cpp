// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerControls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <limits>

#include "ElapsedTime.h"
#include "PlayerGlyphs.h"
#include "PositionSlider.h"

namespace {

// The slider counts milliseconds in an int: enough for 24 days.
int sliderValue(qint64 ms) {
    // Below zero gives 0; 3,000,000,000 ms gives 2,147,483,647 instead of overflowing.
    return static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

QToolButton* makeButton(QWidget* parent, const QString& objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    // Reached with Tab and pressed with Space, like the window's push buttons.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A click on the position bar goes where it lands, as a media player's bar does; the style's
// own way, a page step per click, jumps to the end of any take shorter than a page.
class ClickWhereItLandsStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) {
            // This hint's answer is a set of mouse buttons, not a yes or no: both of these set the
            // handle straight to the pointer.
            return Qt::LeftButton | Qt::MiddleButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

// Builds the row, connects it, then shows the state without media. The widgets are children of
// this, so Qt deletes them with it.
PlayerControls::PlayerControls(QWidget* parent)
    : QWidget(parent),
      m_playPause(makeButton(this, QStringLiteral("playPause"))),
      m_stop(makeButton(this, QStringLiteral("stop"))),
      m_position(new PositionSlider(this)),
      m_time(new QLabel(this)),
      m_mute(makeButton(this, QStringLiteral("mute"))),
      m_volume(new QSlider(Qt::Horizontal, this)) {
    m_stop->setToolTip(tr("Stop"));
    m_stop->setAccessibleName(tr("Stop"));

    m_position->setObjectName(QStringLiteral("position"));
    m_position->setAccessibleName(tr("Position"));
    // No room to move until setDuration gives the range.
    m_position->setRange(0, 0);
    // In milliseconds: an arrow key moves by 1 s, a page key by 10 s.
    m_position->setSingleStep(1000);
    m_position->setPageStep(10000);
    // Seek once the handle is let go, not at every step of a drag.
    m_position->setTracking(false);
    auto* clickStyle = new ClickWhereItLandsStyle;
    // setStyle does not take ownership; as the slider's child, the style is deleted along with it.
    clickStyle->setParent(m_position);
    m_position->setStyle(clickStyle);

    m_time->setObjectName(QStringLiteral("time"));
    m_time->setAlignment(Qt::AlignCenter);
    // As wide as its text, so a status is never cut; the position slider gives way.
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_time->setMinimumWidth(
        m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00")));

    m_mute->setCheckable(true);

    m_volume->setObjectName(QStringLiteral("volume"));
    m_volume->setAccessibleName(tr("Volume"));
    m_volume->setToolTip(tr("Volume"));
    m_volume->setRange(0, 100);
    m_volume->setPageStep(10);
    m_volume->setFixedWidth(m_volume->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    row->addWidget(m_playPause);
    row->addWidget(m_stop);
    // The only stretch in the row: the slider takes all the spare width.
    row->addWidget(m_position, 1);
    row->addWidget(m_time);
    row->addWidget(m_mute);
    row->addWidget(m_volume);

    // Only asks: m_playing and the icon change when the owner calls setPlaying, so they follow the
    // player and not the click.
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_playing) {
            emit pause();
        } else {
            emit play();
        }
    });
    connect(m_stop, &QToolButton::clicked, this, &PlayerControls::stop);
    // With tracking off, a drag gives one seek, on release. setDuration and setPosition block this
    // signal, so playback moving the handle is not taken for a seek.
    connect(m_position, &QSlider::valueChanged, this, [this](int ms) { emit seek(ms); });
    // Comes from the user's clicks only, since setMuted blocks the signal.
    connect(m_mute, &QToolButton::toggled, this, [this](bool muted) {
        showMuteState();
        emit changeMuting(muted);
    });
    connect(m_volume, &QSlider::valueChanged, this, &PlayerControls::changeVolume);

    setMediaLoaded(false);
    showIcons();
    showTime();
}

void PlayerControls::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icons are drawn in the palette's colours, so they have to be made again when these
    // change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        showIcons();
    }
}

void PlayerControls::setMediaLoaded(bool loaded) {
    m_playPause->setEnabled(loaded);
    m_stop->setEnabled(loaded);
    m_position->setEnabled(loaded);
}

void PlayerControls::setPlaying(bool playing) {
    m_playing = playing;
    showPlayState();
}

void PlayerControls::setDuration(qint64 ms) {
    m_duration = ms;
    // A shorter range pulls the value in with it: with the handle at 90,000 and a new duration of
    // 60,000 it moves to 60,000, which unblocked would go out as a seek.
    const QSignalBlocker blocker(m_position);
    m_position->setRange(0, sliderValue(ms));
    showTime();
}

void PlayerControls::setPosition(qint64 ms) {
    m_elapsed = ms;
    // While the user holds the handle, playback does not pull it away; the time beside it goes on.
    if (!m_position->isSliderDown()) {
        const QSignalBlocker blocker(m_position);
        m_position->setValue(sliderValue(ms));
    }
    showTime();
}

void PlayerControls::setVolume(int percent) {
    // The owner's own value must not come back to it as changeVolume.
    const QSignalBlocker blocker(m_volume);
    m_volume->setValue(percent);
}

void PlayerControls::setMuted(bool muted) {
    const QSignalBlocker blocker(m_mute);
    m_mute->setChecked(muted);
    // The blocked toggled signal would have done this, so it is done here.
    showMuteState();
}

void PlayerControls::setStatus(const QString& text, const QString& details) {
    m_status = text;
    // Replaced on each call: a status without details also clears the tooltip of the one before.
    m_time->setToolTip(details);
    showTime();
}

void PlayerControls::showIcons() {
    m_stop->setIcon(playerGlyphIcon(PlayerGlyph::Stop, *m_stop));
    showPlayState();
    showMuteState();
}

// Icon and text name what a click will do, not the present state: while playing, the button says
// Pause.
void PlayerControls::showPlayState() {
    const QString text = m_playing ? tr("Pause") : tr("Play");
    m_playPause->setIcon(
        playerGlyphIcon(m_playing ? PlayerGlyph::Pause : PlayerGlyph::Play, *m_playPause));
    m_playPause->setToolTip(text);
    m_playPause->setAccessibleName(text);
}

void PlayerControls::showMuteState() {
    const bool muted = m_mute->isChecked();
    const QString text = muted ? tr("Unmute") : tr("Mute");
    m_mute->setIcon(playerGlyphIcon(muted ? PlayerGlyph::Muted : PlayerGlyph::Volume, *m_mute));
    m_mute->setToolTip(text);
    m_mute->setAccessibleName(text);
}

void PlayerControls::showTime() {
    const QString elapsed = FormatElapsed(m_elapsed / 1000.0);
    const QString duration = FormatElapsed(m_duration / 1000.0);
    // A status hides the time from the label only; the slider's description below still gets it.
    m_time->setText(m_status.isEmpty() ? QStringLiteral("%1 / %2").arg(elapsed, duration)
                                       : m_status);
    // A screen reader gives the slider's value in seconds: the description says where playback
    // stands as the window shows it, and how long the take is.
    const QString where = tr("%1 of %2").arg(elapsed, duration);
    // Positions may come faster than their text changes; the description is set only when it reads
    // differently.
    if (m_position->accessibleDescription() != where) {
        m_position->setAccessibleDescription(where);
    }
}

#include "moc_PlayerControls.cpp"
