#pragma once
// " Extract all Source and Destination scripts ": the source SQL of every processing sequence,
// and the destination server-side scripts, gathered into one text for the script window.
#include <QString>

namespace vx::client {

class TQueryDataSet;

// The text in sequence order (the data set's order): the template name line, then per sequence
// its heading, "-- Source SQL Statements --  ", the trimmed source SQL with ";", and, when the
// destination-file tools are not shown (a database destination, or any template viewed) and the
// sequence's sSqlHeader is not blank, "-- Destination Server-Side Scripts --  " with it. Lines
// end in CR LF. The data set's cursor ends on the first sequence.
QString ExtractAllSqlStatements(TQueryDataSet &qry_Imp_Cfg, const QString &templateName, bool destFilesShown);

} // namespace vx::client
