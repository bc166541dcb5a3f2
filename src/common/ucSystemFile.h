#pragma once
// TSystemFile reads a file one record at a time and hands each record back as text, unchanged
// or rendered as hexadecimal, binary or decimal digits. Template sources of the kinds "Text" and
// "Binary" and the rule language's file functions read through it.
//
// Text files give one record per line (up to LF, a CR before the LF dropped), decoded from
// Windows-1252. Binary files give one character per byte (its code the byte's value):
//  - record length of 1 or more: records of that many bytes. A file of n whole records gives n
//    records and then _Eof. A last record shorter than the length is returned as it is and
//    bPartialRecord is set, so the caller can log the truncated file.
//  - record length below 1: records are split on the record indicator (a byte sequence that
//    begins each record) or, when no indicator is given, on the record terminator (a byte
//    sequence that ends each record); the indicator wins when both are given. The delimiter is
//    matched against the raw bytes (the Windows-1252 form of the given text) and is not part of
//    the returned record. Bytes before the first indicator form a record of their own unless
//    there are none; bytes after the last terminator form a last record unless there are none,
//    and then bPartialRecord is set because that record lacks its terminator. The end of the
//    file right after a delimiter adds no empty record. With neither given, the rest of the
//    file is one record.
//  An empty binary file gives no record: the first read sets _Eof.
// Number bases: 0 the record unchanged, 16 hexadecimal, 2 binary digits, 10 decimal (text files
// only). A binary read in another base raises EConvertError "Invalid Base number" without
// consuming a record; a text read in another base returns an empty text.
//
// Use: FInitText or FInitBin, FFirst, then while !_Eof process the record and call FNext;
// FCloseFile at the end. The file is read in chunks; only the current record is held whole.
// A reader belongs to one thread and serves one file.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

namespace vx {

class TSystemFile {
public:
    TSystemFile() = default;
    ~TSystemFile();
    TSystemFile(const TSystemFile &) = delete;
    TSystemFile &operator=(const TSystemFile &) = delete;

    // Open for record reading; 1 on success, EInOutError naming the file when it cannot be
    // opened. The file name may be in the stored Windows form.
    int32_t FInitBin(const QString &pi_sFileName, int32_t pi_iRecLength, const QString &pi_sRecInd,
                     const QString &pi_sRecTerm);
    int32_t FInitText(const QString &pi_sFileName);

    // The next record in the base; after the last record _Eof is set and every further read gives
    // an empty text. Read failures raise EInOutError.
    QString FNext(int32_t pi_iBase);
    QString FFirst(int32_t pi_iBase) { return FNext(pi_iBase); }
    // False when no file is open.
    bool FCloseFile();

    bool _Eof = false;
    // The record just returned was cut short by the end of the file.
    bool bPartialRecord = false;

private:
    QString ReadBinRecord(int32_t pi_iBase);
    void open(const QString &fileName, int32_t fileType);
    // Buffered reading: makes at least one more byte available; false at the end of the file.
    bool fill();
    bool atEnd();
    // Whether count bytes are buffered (reading more as needed).
    bool ensure(qsizetype count);
    // Up to count bytes; fewer at the end of the file.
    QByteArray take(qsizetype count);
    // The bytes up to the next delimiter, which is consumed with them; at the end of the file the
    // rest of it, with found false.
    QByteArray takeUntil(QByteArrayView delimiter, bool &found);
    QByteArray readDelimitedRecord();

    QString sFileName;
    int32_t iFileType = 0; // 0 binary, 1 text
    int32_t iRecLength = 0;
    QString sRecInd;
    QString sRecTerm;
    QByteArray ReadBuf; // the last fixed-length record read
    int32_t iNumRead = 0;
    bool bFileOpend = false;
    bool bFirstRecord = false;
    bool bLastRecord = false;

    QFile file_;
    QByteArray chunk_;   // bytes read from the file and not yet handed out, from chunkPos_ on
    qsizetype chunkPos_ = 0;
    bool fileAtEnd_ = false;
    QByteArray recInd_;  // Windows-1252 bytes of the delimiters
    QByteArray recTerm_;
};

} // namespace vx
