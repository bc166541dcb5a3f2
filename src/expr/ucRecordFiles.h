#pragma once
// Record files and column values of the rule language: files a rule opens under an identifier
// of its choice and reads record by record, and the current source record's columns read
// directly (binary columns included) as hexadecimal or Base64 text or written to a file.
//
// The function entries openbinfile(, opentxtfile(, closefile(, firstrec(, nextrec(,
// savetofile(, encodebase64file( and columntohex( belong to the service/file and number-base
// families and call the operations below; encodebase64( and decodebase64( are registered with
// RegisterRecordFileFunctions. The rule engine's table entries registered beside these (by
// RegisterLookupFunctions, RegisterAddressFunctions, RegisterSequenceFunctions and
// RegisterPatternDiscoveryFunctions) are trans(, regexp_like(, regexp_count(, regexp_instr(,
// regexp_substr(, regexp_replaceall(, regexp_replace(, regexp_replacetbl(, regexp_replacetbls(,
// parselocalityaddress(, parsestreetaddress(, classifystring(,
// getnextsequence(, getcurrentsequence(, getnextcombsequence(, getcurrentcombsequence(,
// setsequence(, getpattern( and getwordatposition(.
//
// Every path a rule names must lie inside one of the engine's file roots (TEngineTables::
// SetFileRoots: the data folders and the roots the settings name): the path is made canonical,
// ".." parts are refused and symbolic links may not lead out of a root. A path outside raises
// EInOutError "Access denied: " + path. Without roots every path is refused.
#include <QString>
#include <cstdint>

namespace vx {

class TExprRun;
class TFunctionTable;

// Values are the arguments as the rule gave them (the caller trims and converts numbers).
// Errors: [ZIV-1041] / [ZIV-1042] "File already opened: " + path through run.RaiseExprError;
// file and path failures as EInOutError (the engine reports them as error 1046).
QString OpenBinFile(TExprRun &run, const QString &sFileID, const QString &sFilePath, int32_t pi_iRecLength,
                    const QString &pi_sRecInd, const QString &pi_sRecTerm);
QString OpenTxtFile(TExprRun &run, const QString &sFileID, const QString &sFilePath);
// "1", also for an identifier that is not open.
QString CloseFile(TExprRun &run, const QString &sFileID);
// The next record in the number base (0 as read, 16, 2, 10); "" for an identifier not open and
// after the last record. FirstRec does not rewind.
QString FirstRec(TExprRun &run, const QString &sFileID, int32_t iBase);
QString NextRec(TExprRun &run, const QString &sFileID, int32_t iBase);

// Column values of the current source record (TEngineTables::SetSourceRecord); a missing column
// or a null value gives "" and writes no file.
QString SaveValueToFile(TExprRun &run, const QString &sColumnName, const QString &sFileName,
                        const QString &sReturnValue);
QString ColumnToHex(TExprRun &run, const QString &sColumnName);
QString EncodeToBase64File(TExprRun &run, const QString &sColumnName, const QString &sFileName,
                           const QString &sReturnValue);
QString EncodeToBase64(TExprRun &run, const QString &sColumnName);
QString DecodeFromBase64(TExprRun &run, const QString &sColumnName);

// encodebase64( and decodebase64(.
void RegisterRecordFileFunctions(TFunctionTable &table);

} // namespace vx
