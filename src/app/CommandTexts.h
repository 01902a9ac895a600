/*
 * Persian captions, labels, messages and prompts for the user, password, search, backup and
 * restore, and printing commands, kept as one set of QString constants in the Texts namespace.
 * Each constant is declared inline, so every file that includes the header shares a single object
 * per text. The spaces and marks at the ends of some texts are part of them and let pieces be
 * joined into one sentence without adding spacing.
 */
#pragma once
// The texts of the users' commands, the password and search dialogs, backup
// and restore, and printing, used as they stand.

#include <QString>

namespace Texts {

// Users and the password dialog.
inline const QString MessageCaption = QStringLiteral(u"پيام");
inline const QString GuestNotEditable = QStringLiteral(u"كاربر Guest قابل ويرايش نمي باشد.");
inline const QString GuestNotDeletable = QStringLiteral(u"كاربر Guest قابل حذف نمي باشد.");
inline const QString PasswordMismatch = QStringLiteral(u"مغايرت در رمز وارد شده");
inline const QString PasswordCaption = QStringLiteral(u"رمز عبور");
inline const QString UserNameLabel = QStringLiteral(u"نام كاربر :");
inline const QString PasswordLabel = QStringLiteral(u"رمز عبور :");
inline const QString EnterPassword = QStringLiteral(u"رمز ورود را وارد كنيد");
inline const QString BtnConfirm = QStringLiteral(u"تاييد");

// Search.
inline const QString SearchCaption = QStringLiteral(u"جستجو");
inline const QString SearchLabel = QStringLiteral(u"مورد جستجو:");
inline const QString SearchHint = QStringLiteral(u"مورد جستجو");
// The space on each side is part of the caption wherever it is shown.
inline const QString SearchKindCaption = QStringLiteral(u" نوع جستجو ");
inline const QString SearchByName = QStringLiteral(u"نام");
inline const QString SearchCurrentColumn = QStringLiteral(u"ستون جاري");
inline const QString SearchAllColumns = QStringLiteral(u"همه موارد");
// Starts with a space, so a count can be put right before it without any spacing of its own.
inline const QString FoundSuffix = QStringLiteral(u" مورد");
// Ends with the same '~' that the dialog code appends to what it says aloud; keep it when the
// wording changes.
inline const QString AllShown = QStringLiteral(u"همه~");

// Backup and restore.
inline const QString BackupFailed = QStringLiteral(u"خطا در تهيه ديسك پشتيبان");
inline const QString BackupDone = QStringLiteral(u"ديسك پشتيبان با موفقيت تهيه شد");
inline const QString NoticeCaption = QStringLiteral(u"پيغام");
inline const QString PleaseWait = QStringLiteral(u"لطفا چند لحضه صبر كنيد");
// A question asked before a backup when the current record has not been saved; the answer decides
// whether it is saved first.
inline const QString SaveBeforeBackup =
    QStringLiteral(u"ركورد جاري ذخيره نشده است. ذخيره شود و سپس پشتيبان تهيه شود؟");
inline const QString RestoreCaption = QStringLiteral(u"بازيابي نسخه پشتيبان");
// Padded with spaces on both sides, so it can stand between a date and a time without further
// spacing.
inline const QString ArchiveHour = QStringLiteral(u" ساعت ");
inline const QString Morning = QStringLiteral(u"قبل از ظهر");
inline const QString Afternoon = QStringLiteral(u"بعد از ظهر");
inline const QString ConfirmRestore = QStringLiteral(
    u"اطلاعات فعلي با اين نسخه پشتيبان جايگزين مي شود. يك نسخه از اطلاعات فعلي نگه داشته مي شود. "
    u"ادامه مي دهيد؟");
inline const QString ArchiveUnreadable = QStringLiteral(u"فايل پشتيبان خراب است يا خوانده نمي شود");
inline const QString ArchiveNotOurs =
    QStringLiteral(u"اين فايل نسخه پشتيبان دفترچه تلفن و سر رسيد نيست");
inline const QString ArchiveTooLarge = QStringLiteral(u"فايل پشتيبان بيش از حد بزرگ است");
inline const QString ArchiveDamaged = QStringLiteral(u"بانك اطلاعات داخل فايل پشتيبان خراب است");
inline const QString RestoreFailed = QStringLiteral(u"خطا در بازيابي نسخه پشتيبان");
// Ends with a space, and ContactsSuffix is padded on both sides, so these pieces can be joined
// with numbers between them into one sentence.
inline const QString Restored = QStringLiteral(u"بازيابي انجام شد. ");
inline const QString ContactsSuffix = QStringLiteral(u" شماره تلفن و ");
inline const QString AppointmentsSuffix = QStringLiteral(u" قرار");

// Printing.
inline const QString ReportTitle = QStringLiteral(u"كورين");
// The question asked when no printer is installed; it offers to save a PDF in the documents folder
// instead.
inline const QString NoPrinter =
    QStringLiteral(u"چاپگري نصب نشده است. فايل PDF در پوشه اسناد ذخيره شود؟");
inline const QString SavedAs = QStringLiteral(u"فايل PDF ذخيره شد در ");
inline const QString PrintFailed = QStringLiteral(u"خطا در چاپ");
inline const QString Printed = QStringLiteral(u"به چاپگر فرستاده شد");
inline const QString Percent = QStringLiteral(u" درصد");
inline const QString ChooseFont = QStringLiteral(u"انتخاب قلم");

} // namespace Texts
