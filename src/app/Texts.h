/*
 * Each text is an inline const QString, so every file that includes this header shares one object
 * per name. Spaces, tildes and letter case inside the literals are part of what is shown or
 * spoken, and callers join the texts without adding separators.
 */
#pragma once
// The organizer's own texts: captions, hints and messages, used as they stand.

#include <QString>

namespace Texts {

// Besides being the main window's title, this is the key main passes to WindowExists and to the
// instance claim. Any change to it, trailing spaces included, changes which running window counts
// as the organizer.
inline const QString MainCaption = QStringLiteral("Sevra 5 Organizer          ");

inline const QString TabTel = QStringLiteral(u"دفتر تلفن");
inline const QString TabSar = QStringLiteral(u"سر رسيد");
inline const QString TabUser = QStringLiteral(u"كاربران");

// The nine buttons of every page, in tab order.
inline const QString BtnOk = QStringLiteral(u"ذخيره");
// AddButtons in TTalkingForm also uses this as the Cancel button's caption, so it is the text said
// when that button takes the focus.
inline const QString BtnCancel = QStringLiteral(u"انصراف");
inline const QString BtnInsert = QStringLiteral(u"درج");
inline const QString BtnEdit = QStringLiteral(u"ويرايش");
inline const QString BtnDelete = QStringLiteral(u"حذف");
inline const QString BtnBack = QStringLiteral(u"قبلي");
inline const QString BtnNext = QStringLiteral(u"بعدي");
inline const QString BtnFirst = QStringLiteral(u"ابتدا");
inline const QString BtnLast = QStringLiteral(u"انتها");

inline const QString Name = QStringLiteral(u"نام");
inline const QString Tel = QStringLiteral(u"تلفن");
inline const QString TelKar = QStringLiteral(u"تلفن محل كار");
inline const QString Fax = QStringLiteral(u"فكس");
inline const QString Mobile = QStringLiteral(u"همراه");
// Caption and hint are separate strings that differ only in case or length, so either can change
// without the other.
inline const QString Email = QStringLiteral(u"Email");
inline const QString EmailHint = QStringLiteral(u"EMail");
inline const QString WebSite = QStringLiteral(u"Web Site");
inline const QString WebHint = QStringLiteral(u"Web");
inline const QString AddressManzel = QStringLiteral(u"آدرس منزل");
inline const QString AddressKar = QStringLiteral(u"آدرس محل كار");
inline const QString Doc = QStringLiteral(u"توضيحات");

inline const QString Date = QStringLiteral(u"تاريخ");
inline const QString Time = QStringLiteral(u"ساعت");
inline const QString Checked = QStringLiteral(u"چك");
inline const QString DocGharar = QStringLiteral(u"شرح قرار");
inline const QString NatijehGharar = QStringLiteral(u"نتيجه");
inline const QString FromDate = QStringLiteral(u"ازتاريخ");
inline const QString ToDate = QStringLiteral(u"تاتاريخ");
// The space on each side is part of the caption as it stands.
inline const QString StateCaption = QStringLiteral(u" وضعيت ");
inline const QString StateAll = QStringLiteral(u"همه");
inline const QString StateDone = QStringLiteral(u"انجام شده");
inline const QString StateNotDone = QStringLiteral(u"انجام نشده");

inline const QString Password = QStringLiteral(u"رمز عبور");
inline const QString VerifyPassword = QStringLiteral(u"تكرار رمز عبور");

inline const QString Empty = QStringLiteral(u"خالي");
// Ends in a space, so text appended after it stays a separate word.
inline const QString HolidayPrefix = QStringLiteral(u"تعطيل ");
// Active and NotActive begin with a space because ToggleUserActive appends them directly to the
// user's name.
inline const QString Active = QStringLiteral(" Active");
inline const QString NotActive = QStringLiteral(" Not Active");
// Captions both the start-failure dialog and the dialog for mismatched passwords.
inline const QString ErrorCaption = QStringLiteral(u"خطا");
inline const QString Organizer = QStringLiteral("Organizer");

inline const QString NoActiveUser = QStringLiteral(u"هيچ كاربري در سيستم فعال نميباشد");
inline const QString ConfirmDelete = QStringLiteral(u"آيا از حذف ركورد جاري اطمينان داريد ؟");
inline const QString WarningCaption = QStringLiteral(u"هشدار");
// Deleted and Cancelled end with "~", the same mark SayUserCommand appends to a button caption
// before Announce; Cancelled is in English.
inline const QString Deleted = QStringLiteral(u"حذف شد~");
inline const QString Cancelled = QStringLiteral("Cancel~");
inline const QString NothingToDelete = QStringLiteral(u"ركوردي براي حذف وجود ندارد");
inline const QString SaveChanges = QStringLiteral(u"تغييرات ذخيره شود ؟");
inline const QString IncompleteDate = QStringLiteral(u"تاريخ كامل و درست وارد نشده است");
inline const QString EmptyRecord = QStringLiteral(u"ركورد خالي ذخيره نميشود");
inline const QString NothingToEdit = QStringLiteral(u"ركوردي براي ويرايش وجود ندارد");
inline const QString FieldFull = QStringLiteral(u"فيلد پر است");
inline const QString SortAscending = QStringLiteral(u"صعودي");
inline const QString SortDescending = QStringLiteral(u"نزولي");
inline const QString SortRemoved = QStringLiteral(u"بدون ترتيب");
inline const QString ListStart = QStringLiteral(u"ابتداي ليست");
inline const QString ListEnd = QStringLiteral(u"انتهاي ليست");
// StartFailureMessage puts a newline and the path of the file concerned after each of these three
// texts.
inline const QString DatabaseUnusable = QStringLiteral(u"پايگاه داده قابل استفاده نيست");
inline const QString FolderUnusable = QStringLiteral(u"پوشه برنامه آماده نميشود");
inline const QString VoiceMissing = QStringLiteral(u"فايل صداي گوينده پيدا نشد");
inline const QString HelpCaption = QStringLiteral(u"راهنما");
inline const QString HelpMissing = QStringLiteral(u"راهنما پيدا نشد");
// The trailing space keeps whatever is appended after it a separate word.
inline const QString DateCorrected = QStringLiteral(u"تاريخ نادرست بود و اصلاح شد ");
inline const QString MonthRefused = QStringLiteral(u"ماه نادرست است");
inline const QString DayRefused = QStringLiteral(u"اين روز در اين ماه نيست");
inline const QString SoundRestored = QStringLiteral(u"صدا بازيابي شد");
// MonthSuffix leads with a space, and RangeFrom, RangeTo and RangeOnly end with one, so each can
// be joined to a number or date without an added separator.
inline const QString MonthSuffix = QStringLiteral(u" ماه");
inline const QString RangeFrom = QStringLiteral(u"از ");
inline const QString RangeTo = QStringLiteral(u"تا ");
inline const QString RangeOnly = QStringLiteral(u"فقط ");

// The Gregorian reading of a diary date.
inline const QString EnglishWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
// Index 0 is January here and Monday in EnglishWeekdays, so a caller with a month or weekday
// numbered from 1 subtracts one: month 3 reads EnglishMonths[2], "March".
inline const QString EnglishMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

} // namespace Texts
