// The organizer started as a user starts it, heard through the WAV capture
// device on the virtual clock: its first announcements reach the sound.

#include "AudioLayer.h"
#include "Eci.h"
#include "FarsiLatinTTS.h"
#include "FirstStart.h"
#include "MainForm.h"
#include "TempHome.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

constexpr float kSoundLevel = 1e-3f;
constexpr int kStretchMs = 30; // sound this long counts as a word being heard

// The left channel of a capture; empty when it cannot be read.
std::vector<float> LeftChannel(const std::string& path, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    std::vector<float> left;
    for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(info.channels))
        left.push_back(samples[i]);
    return left;
}

// Stretches of sound in a capture, each at least kStretchMs long and apart by
// at least 100 ms of silence.
int SoundingStretches(const std::string& path) {
    int rate = 0;
    const std::vector<float> samples = LeftChannel(path, rate);
    if (samples.empty())
        return -1;
    const long stretch = rate * kStretchMs / 1000;
    const long gap = rate / 10;
    int stretches = 0;
    long sounding = 0;
    long silent = gap;
    for (float sample : samples) {
        if (std::fabs(sample) > kSoundLevel) {
            if (silent >= gap)
                sounding = 0;
            silent = 0;
            if (++sounding == stretch)
                ++stretches;
        } else {
            ++silent;
        }
    }
    return stretches;
}

// The longest silence between the first and the last sound of a capture, in ms.
int LongestInnerSilenceMs(const std::string& path) {
    int rate = 0;
    const std::vector<float> samples = LeftChannel(path, rate);
    const auto sounding = [](float s) { return std::fabs(s) > kSoundLevel; };
    const auto first = std::find_if(samples.begin(), samples.end(), sounding);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), sounding).base();
    long longest = 0;
    long silent = 0;
    for (auto it = first; it < last; ++it) {
        silent = sounding(*it) ? 0 : silent + 1;
        longest = std::max(longest, silent);
    }
    return rate > 0 ? static_cast<int>(longest * 1000 / rate) : -1;
}

// An organizer on a fresh instance folder, heard through the WAV capture
// device on the virtual clock.
class HeardOrganizer {
public:
    HeardOrganizer() : capture_(captureFolder_.filePath("capture.wav").toStdString()) {
        setenv("SEVRA_AUDIO", ("wav:" + capture_).c_str(), 1);
        SeedProgramFolder();
        database_ = home_.Path() + "Database/Pravate.db";
        TOrganizerDatabase db(database_);
        QSqlQuery(db.CnMain).exec(
            QStringLiteral(u"INSERT INTO PrivTel (UserID, Name) VALUES (1, 'Ali')"));
    }
    // Runs the clock while the English engine finishes each step's sound.
    void Play(TfrmMain& form, int ms) {
        const ECIHand english = form.StrMan().Reader()->EciHandle();
        for (int t = 0; t < ms; t += 10) {
            eciSynchronize(english);
            loop_.Advance(10);
        }
    }
    // The capture, complete once the audio layer is freed.
    const std::string& Finish() {
        audio::Free();
        return capture_;
    }
    const std::string& Database() const { return database_; }

private:
    QTemporaryDir captureFolder_;
    std::string capture_;
    TempHome home_;
    std::string database_;
    VirtualEventLoop loop_;
    ScopedMainLoop main_{loop_};
};

TEST(OrganizerVoice, TheFirstAnnouncementsAreHeard) {
    HeardOrganizer heard;
    {
        TfrmMain form(heard.Database());
        form.show();
        QApplication::setActiveWindow(&form);
        form.GridTel->setFocus(Qt::ActiveWindowFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(FromAnsi(form.StrMan().SpokenText), QStringLiteral(u"\tOrganizer\tنام Ali"));
        heard.Play(form, 4000);
    }
    // "Organizer", then the cell "نام Ali": separate announcements keep a pause.
    EXPECT_GE(SoundingStretches(heard.Finish()), 2);
}

// An English word inside a Farsi phrase is followed by the phrase's next
// words at once, not after the pause that ends a sentence (300 ms).
TEST(OrganizerVoice, AnEnglishWordInsideAFarsiPhraseIsFollowedAtOnce) {
    HeardOrganizer heard;
    {
        TfrmMain form(heard.Database());
        form.FStarting = false;
        form.Announce(QStringLiteral(u"شماره Email دوست"), true, true);
        heard.Play(form, 3000);
    }
    EXPECT_LT(LongestInnerSilenceMs(heard.Finish()), 100) << "ms of silence inside the phrase";
}

} // namespace
