// Rule evaluations per second of the rule engine against the same rules written in Lua 5.4,
// both measured in this run, for two sets of eight rules over four fields of sixteen records,
// each rule compiled once: operators only (arithmetic printed with 12 decimals, concatenation,
// comparisons, and/or, in, like, div/mod), and typical mapping rules with built-in functions
// (upper/trim, substr, if on a number, arithmetic, concatenation, replace, and/logic, zero
// padding with prefix( over four fields). Run by hand: bench_expr [evaluations] (default
// 10 000 000 per set and side).
// The engine should reach at least three times Lua's rate; the resident size is printed before and
// after the run to show that it does not grow.
#include "expr/ucUniCodeExpression.h"

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// The engine's text-in, text-out conventions in Lua: numbers read from the field texts and
// printed with 12 decimals without trailing zeros, booleans "1" and "0"; and the loop that runs a
// set's rules over the records. Each set's script is this prelude, its rules, and the runner.
const char *const kLuaPrelude = R"lua(
local fmt, floor = string.format, math.floor
local function num(s)
  local v = tonumber(s)
  if v == nil then error("Convert to numeric value: " .. s) end
  return v
end
local function out(x)
  local s = fmt("%.12f", x)
  if s:find(".", 1, true) then
    s = s:gsub("0+$", "")
    s = s:gsub("%.$", "")
  end
  if s == "-0" then s = "0" end
  return s
end
local function int(s) local v = num(s); if v >= 0 then return floor(v + 1e-7) else return -floor(-v + 1e-7) end end
local function b(x) return x and "1" or "0" end
)lua";

const char *const kLuaRunner = R"lua(
function run(records, passes)
  local total = 0
  for p = 1, passes do
    for i = 1, #records do
      local r = records[i]
      local a, b_, c, d = r[1], r[2], r[3], r[4]
      for k = 1, 8 do total = total + #rules[k](a, b_, c, d) end
    end
  end
  return total
end
function one(k, a, b_, c, d) return rules[k](a, b_, c, d) end
)lua";

const char *const kRules[8] = {
    "a * 1.5 + b / 3",
    "(a - b) * (a + b) / 7",
    "c | \" \" | d",
    "(a > b) | (a <= 100) | (c = \"Smith\")",
    "(a > 10) and logic(b < 50) or   (c = \"Jones\")",
    "b in [1, 2, 3, 5, 8, 13, 21, 34]",
    "c like \"Sm%\"",
    "a div 7 + b mod 5",
};

// The same rules in idiomatic Lua (run after kLuaPrelude).
const char *const kLuaRules = R"lua(
local set6 = {}
for _, v in ipairs({"1", "2", "3", "5", "8", "13", "21", "34"}) do set6[v] = true end
rules = {
  function(a, b_, c, d) return out(num(a) * 1.5 + num(b_) / 3) end,
  function(a, b_, c, d) local x, y = num(a), num(b_); return out((x - y) * (x + y) / 7) end,
  function(a, b_, c, d) return c .. " " .. d end,
  function(a, b_, c, d) local x = num(a); return b(x > num(b_)) .. b(x <= 100) .. b(c == "Smith") end,
  function(a, b_, c, d) return b((num(a) > 10 and num(b_) < 50) or c == "Jones") end,
  function(a, b_, c, d)
    local v = b_
    if v:sub(-2) == ".0" then v = v:sub(1, -3) elseif v:sub(-3) == ".00" then v = v:sub(1, -4) end
    return b(set6[v] ~= nil)
  end,
  function(a, b_, c, d) return b(c:lower():find("^sm") ~= nil) end,
  function(a, b_, c, d) return out(int(a) // 7 + int(b_) % 5) end,
}
)lua";

const char *const kFunctionRules[8] = {
    "upper(trim(c))",
    "substr(d, 2, 3)",
    "if(a > 50, \"high\", \"low\")",
    "a * 1.5 + b / 3",
    "c | \" \" | d",
    "replace(c, \"th\", \"TH\")",
    "(a > 10) and logic(b < 50)",
    "prefix(a, \"0\", 10) | prefix(b, \"0\", 5) | prefix(c, \"0\", 8) | prefix(d, \"0\", 6)",
};

const char *const kLuaFunctionRules = R"lua(
local rep = string.rep
local function prefix(s, ch, n) n = n % 256; if #s >= n then return s end; return rep(ch, n - #s) .. s end
rules = {
  function(a, b_, c, d) return (c:match("^ *(.-) *$")):upper() end,
  function(a, b_, c, d) return d:sub(2, 4) end,
  function(a, b_, c, d) if num(a) > 50 then return "high" else return "low" end end,
  function(a, b_, c, d) return out(num(a) * 1.5 + num(b_) / 3) end,
  function(a, b_, c, d) return c .. " " .. d end,
  function(a, b_, c, d) return (c:gsub("[tT][hH]", "TH")) end,
  function(a, b_, c, d) return b(num(a) > 10 and int(b(num(b_) < 50)) >= 1) end,
  function(a, b_, c, d) return prefix(a, "0", 10) .. prefix(b_, "0", 5) .. prefix(c, "0", 8) .. prefix(d, "0", 6) end,
}
)lua";

struct RuleSet {
    const char *title;
    const char *const *rules;
    const char *lua;
    bool paddedNames;  // the name field carries blanks for trim( to remove
};

struct Record {
    QString a, b, c, d;
};

std::vector<Record> makeRecords(bool paddedNames)
{
    const char *names[] = {"Smith", "Jones", "Smythe", "Brown"};
    const char *padded[] = {" Smith", "Jones  ", " Smythe ", "Brown"};
    std::vector<Record> records;
    for (int i = 0; i < 16; ++i) {
        records.push_back({QString::number(i * 12.75), QString::number(i % 9 * 3),
                           QString::fromLatin1(paddedNames ? padded[i % 4] : names[i % 4]), QStringLiteral("C%1").arg(i * 37)});
    }
    return records;
}

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Runs one set on both sides; false when the results differ or Lua fails.
bool runSet(const RuleSet &set, long long evaluations)
{
    const std::vector<Record> records = makeRecords(set.paddedNames);
    const long long passes = evaluations / (8 * long(records.size()));

    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    const std::string script = std::string(kLuaPrelude) + set.lua + kLuaRunner;
    if (luaL_dostring(L, script.c_str()) != LUA_OK) {
        std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        return false;
    }

    vx::TExpression engine;
    const QString names[4] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    for (const QString &n : names)
        engine.SetVariable(n, QString(), vx::ftWideString, false);
    int varSlots[4];
    for (int k = 0; k < 4; ++k)
        varSlots[k] = engine.VariableSlot(names[k]);
    QString rules[8];
    for (int k = 0; k < 8; ++k)
        rules[k] = QString::fromLatin1(set.rules[k]);

    // Both sides must compute the same texts.
    int mismatches = 0;
    int lastDigit = 0;
    for (const Record &r : records) {
        engine.SetVariableBySlot(varSlots[0], r.a, vx::ftWideString, false);
        engine.SetVariableBySlot(varSlots[1], r.b, vx::ftWideString, false);
        engine.SetVariableBySlot(varSlots[2], r.c, vx::ftWideString, false);
        engine.SetVariableBySlot(varSlots[3], r.d, vx::ftWideString, false);
        for (int k = 0; k < 8; ++k) {
            bool isNull = false;
            const QString mine = engine.ExecExpression(rules[k], isNull);
            lua_getglobal(L, "one");
            lua_pushinteger(L, k + 1);
            for (const QString *f : {&r.a, &r.b, &r.c, &r.d})
                lua_pushstring(L, f->toUtf8().constData());
            lua_call(L, 5, 1);
            const QString theirs = QString::fromUtf8(lua_tostring(L, -1));
            lua_pop(L, 1);
            bool mineIsNumber = false, theirsIsNumber = false;
            const double m = mine.toDouble(&mineIsNumber);
            const double t = theirs.toDouble(&theirsIsNumber);
            if (mine != theirs && mineIsNumber && theirsIsNumber && std::fabs(m - t) <= 1e-12 * std::fabs(m)) {
                ++lastDigit;  // Lua computes in double precision, the engine in extended
            } else if (mine != theirs) {
                ++mismatches;
                std::printf("rule %d a=%s b=%s: engine %s, lua %s\n", k + 1, qPrintable(r.a),
                            qPrintable(r.b), qPrintable(mine), qPrintable(theirs));
            }
        }
    }

    const long rssBefore = residentKb();
    auto start = std::chrono::steady_clock::now();
    long long total = 0;
    for (long long p = 0; p < passes; ++p) {
        for (const Record &r : records) {
            engine.SetVariableBySlot(varSlots[0], r.a, vx::ftWideString, false);
            engine.SetVariableBySlot(varSlots[1], r.b, vx::ftWideString, false);
            engine.SetVariableBySlot(varSlots[2], r.c, vx::ftWideString, false);
            engine.SetVariableBySlot(varSlots[3], r.d, vx::ftWideString, false);
            for (const QString &rule : rules) {
                bool isNull = false;
                total += engine.ExecExpression(rule, isNull).size();
            }
        }
    }
    const double engineSeconds = seconds(start);
    const long rssAfter = residentKb();
    const long long done = passes * 8 * long(records.size());

    lua_createtable(L, int(records.size()), 0);
    for (size_t i = 0; i < records.size(); ++i) {
        lua_createtable(L, 4, 0);
        const Record &r = records[i];
        int k = 1;
        for (const QString *f : {&r.a, &r.b, &r.c, &r.d}) {
            lua_pushstring(L, f->toUtf8().constData());
            lua_rawseti(L, -2, k++);
        }
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    const int recordsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "run");
    lua_rawgeti(L, LUA_REGISTRYINDEX, recordsRef);
    lua_pushinteger(L, lua_Integer(passes));
    start = std::chrono::steady_clock::now();
    lua_call(L, 2, 1);
    const double luaSeconds = seconds(start);
    const long long luaTotal = lua_tointeger(L, -1);
    lua_close(L);

    const double engineRate = double(done) / engineSeconds;
    const double luaRate = double(done) / luaSeconds;
    std::printf("%s\n", set.title);
    std::printf("evaluations        %lld per side (%d result mismatches, %d differing in the last\n"
                "                   digit: Lua computes in double precision, the engine in extended)\n",
                done, mismatches, lastDigit);
    std::printf("rule engine        %.0f evaluations/s\n", engineRate);
    std::printf("Lua 5.4            %.0f evaluations/s\n", luaRate);
    std::printf("ratio              %.2f (goal: at least 3.00)\n", engineRate / luaRate);
    std::printf("resident size      %ld kB before, %ld kB after the engine's run\n", rssBefore, rssAfter);
    std::printf("result characters  %lld engine, %lld Lua\n\n", total, luaTotal);
    return mismatches == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long long evaluations = argc > 1 ? std::atoll(argv[1]) : 10000000LL;
    const RuleSet sets[] = {
        {"operators", kRules, kLuaRules, false},
        {"built-in functions", kFunctionRules, kLuaFunctionRules, true},
    };
    bool ok = true;
    for (const RuleSet &set : sets)
        ok = runSet(set, evaluations) && ok;
    return ok ? 0 : 1;
}
