#pragma once
// The text of a processing sequence that the sequence editor opens the SQL and script editor on
// when the template window starts it as a launcher; opNormal is the ordinary editor.
namespace vx::client {

enum TCFG_OpenType : int {
    opNormal = 0,
    opSourceQry = 1,
    opFileHeader = 2,
    opFileFooter = 3,
    opServerSideScrpts = 4,
    opEventProcess = 5,
};

} // namespace vx::client
