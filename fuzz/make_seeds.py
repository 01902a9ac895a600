#!/usr/bin/env python3
"""Writes the small seed files of every fuzz target into fuzz/<target>/corpus/.

Each seed is a meaningful input of its target: a well-formed file of the kind
the target reads, or one damaged the way real files are (cut short, a wrong
field). Run from anywhere; the seeds are written beside this script. The
lexicon seeds are the heads of the built lexicon files, so give the build's
data folder (for example build/test/share/sevra) as the only argument."""

import io
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import wave
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, target, "corpus")
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def ansi(text):
    return text.encode("cp1256", errors="replace")


def text_seeds():
    for name, text in {
        "date": "1403/01/01", "date-digits": "۱۴۰۳/۱۲/۳۰", "time": "12:30:45",
        "phone": "021 88776655", "mobile": "09121234567", "big-number": "123456789012345",
        "leap-day": "1403/12/30", "bad-date": "1402/13/32",
    }.items():
        put("calendar", name, text)
    for name, text in {
        "mixed": "دفتر تلفن Email 12 سلام", "ezafe": "کتابِ خوب", "numbers": "1234 و 0021",
        "markers": "~NewLine~سلام~ENDLINE~", "marks": "، ؛ ! ؟ ...",
        "controls": "سلام\x01\x07\tخانه\r\n",
    }.items():
        put("engine", name, ansi(text))
    # The first byte: speed and whether a file is written; then the Latin text.
    for name, text in {
        "plain": "\x10Hello world, 12 apples.", "annotations": "\x21`v1 `vs80 Email `l me",
        "marks": "\x04\x01Latin\x03piece\x01", "to-file": "\xff`v9 `vb200 dr. smith",
    }.items():
        put("eci", name, text.encode("latin-1"))
    for name, text in {
        "sentence": "امروز صبح به کتابخانه رفتم و چند کتاب خوب پیدا کردم.",
        "verbs": "نمی‌خواهم بروم ولی رفته بودند",
        "ezafe": "خانهٔ بزرگ دوستِ من", "mixed": "شماره 021 و Email من",
        "compound": "دانشگاه‌ها کتاب‌فروشی",
    }.items():
        put("wordanalysis", name, text)
    # .pho lines as the engine writes them: phoneme, duration, pitch points.
    for name, text in {
        "word": "_ 50\nk 60 0 110\ne 80 50 120\nt 70\nA 120 20 115 80 100\nb 60\n_ 100\n",
        "ratios": ";; T=1.5\n;; P=0.8\ns 90\na 120 0 100 100 130\n_ 40\n",
        "end-lines": "_ 300 500 500\r\n? 0\r\n;TAG 170\r\n? 0\r\n",
        "garbage": "a -5\nzz 100\n_ x\n# note\nA 99999 0\n",
        "inventory-cut": "SVDIPHO2\x00\x00\x03",
    }.items():
        put("diphone", name, text.encode("latin-1"))
    # The first byte counts the break characters that follow; then phonemes.
    for name, text in {
        "sentence": "\x01 ketAbhAye xAharam ruye miz ast",
        "breaks": "\x02,. salAm, xubi. mamnun",
        "phone-table": "\x00A aa\ne eh\nx hh\nq g\n",
        "letters": "\x00CSZjgqx'",
    }.items():
        put("hts", name, text.encode("latin-1"))


def lexicon_seeds(data_folder):
    names = ["Heja.Dat", "Words.Dat", "Pas1.Dat", "Pish1.Dat", "Afal.Dat", "Afal2.Dat",
             "Word_Two.Dat", "Abberviation.Dat", "Ebarat.Dat", "Ebarat_All.Dat",
             "Word_Word.Dat", "Word2.Dat", "Word2_1.Dat"]
    for kind, name in enumerate(names):
        path = os.path.join(data_folder, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                put("analysis", name.lower(), bytes([kind]) + f.read(2048))
    put("analysis", "user-dic", bytes([len(names)]) + "سورنا;سورنا;سورِنا;N\nبد;خط\n".encode())


def wave_bytes(rate, channels, frames):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", (i * 700) % 20000 - 10000)
                               for i in range(frames * channels)))
    return out.getvalue()


def sox(kind, seconds):
    """A short tone; sox gives each Ogg stream a random serial number, so the
    Ogg seeds differ from run to run in those bytes only."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "sound." + kind)
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", path, "synth", seconds, "sine",
                        "440"], check=True)
        with open(path, "rb") as f:
            return f.read()


def audio_seeds():
    put("audio", "mono-11025.wav", wave_bytes(11025, 1, 40))
    put("audio", "stereo-44100.wav", wave_bytes(44100, 2, 20))
    put("audio", "cut.wav", wave_bytes(22050, 1, 40)[:50])
    ogg = sox("ogg", "0.02")
    put("audio", "short.ogg", ogg)
    put("audio", "ogg-first-page.ogg", ogg[:58])
    put("audio", "short.flac", sox("flac", "0.02"))


def speech_database(names):
    """A Data.stm holding one short piece per name, stored with key 0."""
    header = bytearray(268)
    body = bytearray()
    positions = []
    for _ in names:
        sound = wave_bytes(11025, 1, 8)
        check = (sum(sound) & 0xFF) ^ 0xFF
        entry = bytes([0]) + sound + bytes([0, check])  # flags, payload, key 0, check byte
        positions.append(268 + len(body))
        body += struct.pack("<H", len(entry)) + entry
    listing = "".join(n + "\r\n" for n in names).encode("cp1256")
    index = (struct.pack("<I", len(listing)) + listing + struct.pack("<I", 0) +
             struct.pack("<I", 4 * len(positions)) +
             b"".join(struct.pack("<I", p) for p in positions))
    struct.pack_into("<I", header, 260, 268 + len(body))
    return bytes(header) + bytes(body) + index


def speechdb_seeds():
    image = speech_database(["!", "سلام", "خانه"])
    put("speechdb", "three-pieces.stm", image)
    put("speechdb", "cut-index.stm", image[:-6])
    put("speechdb", "header-only.stm", image[:268])


def backup_seeds():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "Pravate.db")
        db = sqlite3.connect(path)
        db.executescript(
            "CREATE TABLE PrivUser (UserSN INTEGER PRIMARY KEY, Name TEXT, Password TEXT,"
            " Active INTEGER, Def INTEGER);"
            "CREATE TABLE PrivTel (PrivTelSN INTEGER PRIMARY KEY, UserID INTEGER, Name TEXT);"
            "CREATE TABLE PrivSarResid (PrivSarResidSn INTEGER PRIMARY KEY, UserID INTEGER,"
            " Date TEXT);"
            "INSERT INTO PrivUser VALUES (1, 'Guest', '', 1, 1);")
        db.close()
        with open(path, "rb") as f:
            database = f.read()
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        entry = zipfile.ZipInfo("Pravate.db", date_time=(2024, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(entry, database)
    put("backup", "one-database.zip", out.getvalue())
    put("backup", "cut.zip", out.getvalue()[:100])


def braille_seeds():
    app = bytes([7]) + b"Sevra 5" + bytes(30 - 7)
    text = ansi("دفتر تلفن 12")
    record = bytearray(8045)
    struct.pack_into("<I", record, 0, 100)
    record[4:35] = app
    record[39] = 1
    record[40:40 + len(text)] = text
    struct.pack_into("<i", record, 8041, 3)
    put("braille", "display-text", bytes(record))
    put("braille", "mode-active", struct.pack("<I", 106) + bytes([1]))
    put("braille", "mode-unregistered", struct.pack("<I", 106) + bytes([4]))


if __name__ == "__main__":
    text_seeds()
    if len(sys.argv) > 1:
        lexicon_seeds(sys.argv[1])
    audio_seeds()
    speechdb_seeds()
    backup_seeds()
    braille_seeds()
