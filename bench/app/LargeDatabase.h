#pragma once
// The large database the organizer's benchmarks run on: 10,000 contacts and
// 10,000 appointments of the default user, in an instance folder of its own.

#include "FirstStart.h"
#include "OrganizerDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <string>

inline constexpr int kContacts = 10000;
inline constexpr int kAppointments = 10000;

// A database with the default user's contacts and appointments, made once.
inline const std::string& LargeDatabase() {
    static QTemporaryDir folder;
    static const std::string path = [] {
        // The main window also needs the settings and the voice of an instance folder.
        qputenv("SEVRA_HOME", folder.path().toUtf8());
        SeedProgramFolder();
        const std::string file = folder.path().toStdString() + "/Database/Pravate.db";
        TOrganizerDatabase db(file);
        QSqlQuery q(db.CnMain);
        db.CnMain.transaction();
        q.prepare("INSERT INTO PrivTel (UserID, Name, TelManzel, TelKar, Mobile, Email, "
                  "AddressManzel, Doc)"
                  " VALUES (1, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < kContacts; ++i) {
            q.addBindValue(QStringLiteral(u"مخاطب شماره %1").arg(i));
            q.addBindValue(QStringLiteral("021%1").arg(10000000 + i));
            q.addBindValue(QStringLiteral("021%1").arg(20000000 + i));
            q.addBindValue(QStringLiteral("0912%1").arg(1000000 + i));
            q.addBindValue(QStringLiteral("person%1@example.com").arg(i));
            q.addBindValue(QStringLiteral(u"تهران، خيابان %1").arg(i));
            q.addBindValue(QStringLiteral(u"يادداشت"));
            q.exec();
        }
        q.prepare("INSERT INTO PrivSarResid (UserID, Checked, Date, Time, Name, DocGharar)"
                  " VALUES (1, ?, ?, '10:30', ?, ?)");
        for (int i = 0; i < kAppointments; ++i) {
            q.addBindValue(i % 2);
            q.addBindValue(QStringLiteral("1403/%1/%2")
                               .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 29, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral(u"ديدار %1").arg(i));
            q.addBindValue(QStringLiteral(u"جلسه كاري"));
            q.exec();
        }
        db.CnMain.commit();
        return file;
    }();
    return path;
}
