// The PC sampling time: the interval, in whole seconds, between two samples of the tick.
#include "recording/recorder.h"

#include "core/appstate.h"
#include "platform/dialogs.h"
#include "recording/inputparse.h"

namespace {
constexpr int MinInterval = 1;
constexpr int MaxInterval = 86400;
const QString Prompt = QStringLiteral("Enter the SAMPLING TIME in seconds\r\n(1 <= t <= 86400 ) ");
const QString Title = QStringLiteral("Input Sampling Time");

// The digits at the start of a caption such as "2 sec".
QString leadingNumber(const QString& text) {
    // Only ASCII digits count, so "12 sec" gives "12" and a caption with no leading digit gives an
    // empty string.
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isDigit() && text.at(n).unicode() < 128)
        ++n;
    return text.left(n);
}
} // namespace

void Recorder::pcSamplingFromPanel() {
    const QString answer = dialogs_.input(c_.parent, Prompt, Title, QString::number(state_.SampleInterval));
    // An empty answer is taken as cancel: the panel closes, the interval stays and the timers are
    // not switched on.
    if (answer.isEmpty()) {
        if (c_.PicSampling)
            c_.PicSampling->hide();
        return;
    }
    // The panel reads the answer through TruncatedAnswer and the label click through
    // RoundedAnswer, both bounded to 1 to 86400; an empty result is refused.
    const std::optional<int> seconds = TruncatedAnswer(answer, MinInterval, MaxInterval);
    if (!seconds) {
        // A refused value leaves the panel open and the interval unchanged.
        refuseSampling();
        return;
    }
    showSampleInterval(*seconds);
    if (c_.PicSampling)
        c_.PicSampling->hide();
    if (c_.timersOn)
        c_.timersOn();
}

void Recorder::LblSample_Click() {
    // Falls back to the stored interval when the caption holds no leading number.
    QString current = leadingNumber(c_.LblSample ? c_.LblSample->text() : QString());
    if (current.isEmpty())
        current = QString::number(state_.SampleInterval);
    const QString answer = dialogs_.input(c_.parent, Prompt, Title, current);
    // Unlike the panel, the label click neither hides the panel nor switches timers on.
    if (answer.isEmpty())
        return;
    const std::optional<int> seconds = RoundedAnswer(answer, MinInterval, MaxInterval);
    if (!seconds) {
        refuseSampling();
        return;
    }
    showSampleInterval(*seconds);
}

// A new interval: the next tick samples.
void Recorder::showSampleInterval(int seconds) {
    state_.SampleInterval = seconds;
    state_.SampleTicks = 0;
    if (c_.LblSample)
        c_.LblSample->setText(QString::number(seconds) + QStringLiteral(" sec"));
}

void Recorder::refuseSampling() {
    // The warning has an empty title.
    dialogs_.message(c_.parent, RangeMessage(MinInterval, QStringLiteral("t"), MaxInterval), QString(),
                     Dialogs::Icon::Warning);
}
