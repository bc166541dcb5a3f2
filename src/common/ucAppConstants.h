#pragma once
// The suite's enumerations of template kinds, population methods, destination kinds and field
// types, the conversions from stored type names, thread priorities by name, the product title,
// and the names of the files that lie beside the program.
#include "common/ucFieldTypes.h"

#include <QString>

namespace vx {

enum TMyTemplateType {
    myTtDB_DB, myTtDB_File, myTtFile_DB, myTtFile_File, myTtPI_DB, myTtPI_File,
    myTtDB_PI, myTtFile_PI, myTtPI_PI, myTtWS_DB, myTtWS_File, myTtWS_PI,
};

// The template type of a source and a destination type text: "Text" and "Binary" sources are
// files, "Plug-in" a plug-in, any other source a database; a "File" destination is a file,
// "Plug-in" a plug-in, any other a database. Whole texts, compared case-sensitively.
TMyTemplateType TemplateTypeOf(const QString &srcType, const QString &destType);

enum TMypopulateTypes {
    myPt_Insert, myPt_Update, myPt_Copy, myPt_Update_Insert, myPt_Delete, myPt_Binary, myPt_Text,
    myPt_XML_ADO_RS, myPt_XML_RS, myPt_JSON, myPt_PI, myPt_WS, myPt_Dictionary, myPt_Classification,
    myPt_Ontology, myPt_Q_Grams, myPt_Word_Source, myPt_Oracle_RDF, myPt_Google_BigQuery,
};

enum TMyDBDestType {
    Dest_Type_ORACLE, Dest_Type_SQLSERVER, Dest_Type_SQLSERVER_NATIVE, Dest_Type_SQL_AZURE,
    Dest_Type_ACCESS, Dest_Type_DB2, Dest_Type_MYSQL, Dest_Type_ODBC, Dest_Type_OLE_DB,
    Dest_Type_FILE, Dest_Type_DELIMITED, Dest_Type_FIXED_LENGTH, Dest_Type_TEXT, Dest_Type_BINARY,
    Dest_Type_XML_ADO_RS, Dest_Type_XML_RS, Dest_Type_JSON, Dest_Type_PLUG_IN,
};

enum TMyDestFileType {
    File_Type_TEXT, File_Type_BINARY, File_Type_XML_ADO_RS, File_Type_XML_RS, File_Type_PLUG_IN,
};

enum TQVFieldType {
    ftQVString, ftQVWideString, ftQVNumber, ftQVDateTime, ftQVDate, ftQVTime, ftQVSamllInt,
    ftQVInt, ftQVLongInt, ftQVCurrency, ftQVFloat, ftQVBCD, ftQVMemo, ftQVBlob, ftQVClob, ftQVRaw,
    ftQVnClob, ftQVOraBlob, ftQVOraClob, ftQVBytes, ftQVAutoInc, ftQVVarChar, ftQVnVarChar,
    ftQVVarChar2, ftQVnVarChar2, ftQVNumeric, ftQVBoolean, ftQVFunction, ftQVConstant, ftQVUnknown,
};

// Thread priorities of the platform, lowest first.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Replaces every occurrence, left to right, without overlaps. Without case sensitivity only the
// letters A to Z are folded when matching; the result keeps the source's characters.
QString ReplaceAllOccurrences(const QString &source, const QString &pattern, const QString &replacement,
                              bool caseSensitive);

QString GetAppTitle(bool client);
TThreadPriority ThreadPriorityFromName(const QString &name);
TQVFieldType StrToQVFieldType(const QString &typeName);
TFieldType StrToFieldType(const QString &typeName);

// Folder of the running program, without a trailing separator.
QString GetAppFolder();
// The pointer file, the Oracle duplicate-record marker and the database-connect marker beside it.
QString GetInitialConfigFileName();
QString GetOracleDupRecFixFileName();
QString GetDBConnectIniFileName();

QString GetComputerNameUpper();
QString GetUserNameUpper();

} // namespace vx
