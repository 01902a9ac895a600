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
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

constexpr float kSoundLevel = 1e-3f;
constexpr int kStretchMs = 30; // sound this long counts as a word being heard

// Stretches of sound in a capture, each at least kStretchMs long and apart by
// at least 100 ms of silence.
int SoundingStretches(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    const long stretch = info.samplerate * kStretchMs / 1000;
    const long gap = info.samplerate / 10;
    int stretches = 0;
    long sounding = 0;
    long silent = gap;
    for (long frame = 0; frame < info.frames; ++frame) {
        const bool sound =
            std::fabs(samples[static_cast<size_t>(frame * info.channels)]) > kSoundLevel;
        if (sound) {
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

TEST(OrganizerVoice, TheFirstAnnouncementsAreHeard) {
    QTemporaryDir captureFolder;
    const std::string capture = captureFolder.filePath("capture.wav").toStdString();
    setenv("SEVRA_AUDIO", ("wav:" + capture).c_str(), 1);
    TempHome home;
    SeedProgramFolder();
    const std::string database = home.Path() + "Database/Pravate.db";
    {
        TOrganizerDatabase db(database);
        QSqlQuery(db.CnMain).exec(
            QStringLiteral(u"INSERT INTO PrivTel (UserID, Name) VALUES (1, 'Ali')"));
    }
    VirtualEventLoop loop;
    ScopedMainLoop main(loop);
    {
        TfrmMain form(database);
        form.show();
        QApplication::setActiveWindow(&form);
        form.GridTel->setFocus(Qt::ActiveWindowFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(FromAnsi(form.StrMan().SpokenText), QStringLiteral(u"\tOrganizer\tنام Ali"));
        const ECIHand english = form.StrMan().Reader()->EciHandle();
        for (int ms = 0; ms < 4000; ms += 10) {
            eciSynchronize(english);
            loop.Advance(10);
        }
    }
    audio::Free();                            // finishes the capture file
    EXPECT_GE(SoundingStretches(capture), 2); // "Organizer", then the cell "نام Ali"
}

} // namespace
