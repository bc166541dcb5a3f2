#include "expr/ucVariables.h"

#include "common/ucTextRoutines.h"
#include "platform/vxAnsiCodec.h"

#include <algorithm>
#include <atomic>

namespace vx {

namespace {
// A value read from a line of text is cut to the length the line buffer of the store allows.
constexpr qsizetype kMaxLineValue = 600000;

// Generations are unique across every store of the process, so a kept (generation, slot) pair
// can never match a different store that happens to reuse an address.
std::atomic<uint64_t> lastGeneration{0};
uint64_t nextGeneration() { return lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1; }
} // namespace

TVariables::TVariables(const QString &pi_sDateFormat, const QString &pi_sTimeFormat)
    : generation_(nextGeneration()), fDateFormat(pi_sDateFormat), fTimeFormat(pi_sTimeFormat)
{
}

void TVariables::Clear()
{
    index_.clear();
    order_.clear();
    values_.clear();
    utf8_.clear();
    nulls_.clear();
    types_.clear();
    numbers_.clear();
    fCnt = 0;
    fMaxCnt = 0;
    generation_ = nextGeneration();
}

bool TVariables::Exists(const QString &name) const
{
    return index_.contains(NormalName(name));
}

QString TVariables::GetValue(const QString &name, bool &pio_bisNull, TFieldType &pio_FieldType) const
{
    pio_bisNull = false;
    const int slot = SlotOf(name);
    if (slot == 0)
        return {};
    pio_bisNull = SlotIsNull(slot);
    pio_FieldType = SlotType(slot);
    return SlotValue(slot);
}

int TVariables::create(const QString &upperName)
{
    ++fCnt;
    index_.insert(upperName, fCnt);
    order_.push_back(upperName);
    if (fCnt >= fMaxCnt) {
        // Slots grow ten at a time; slot 0 is never used.
        fMaxCnt += 10;
        values_.resize(size_t(fMaxCnt));
        utf8_.resize(size_t(fMaxCnt));
        nulls_.resize(size_t(fMaxCnt), 0);
        types_.resize(size_t(fMaxCnt), ftUnknown);
        numbers_.resize(size_t(fMaxCnt));
    }
    return fCnt;
}

void TVariables::SetValue(const QString &name, const QString &txt, bool pi_bNull, TFieldType pi_DataType)
{
    const QString upper = NormalName(name);
    int slot = SlotOfNormal(upper);
    if (slot == 0)
        slot = create(upper);
    SetSlot(slot, txt, pi_bNull, pi_DataType);
}

void TVariables::SetSlot(int slot, const QString &txt, bool pi_bNull, TFieldType pi_DataType)
{
    values_[size_t(slot)] = txt;
    TSlotUtf8 &b = utf8_[size_t(slot)];
    b.set = b.pending = false;
    numbers_[size_t(slot)].known = false;
    nulls_[size_t(slot)] = pi_bNull ? 1 : 0;
    types_[size_t(slot)] = pi_DataType;
}

QString TVariables::DecodeUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return {};
    // Most values are short ASCII, which Latin-1's path decodes cheapest.
    return !HasHighByte(utf8) ? QString::fromLatin1(utf8) : platform::fromUtf8KeepingMark(utf8);
}

void TVariables::decodeUtf8(int slot) const
{
    TSlotUtf8 &b = utf8_[size_t(slot)];
    b.pending = false;
    b.decoded = true;
    values_[size_t(slot)] = DecodeUtf8(QByteArrayView(b.bytes.data(), qsizetype(b.bytes.size())));
}

bool TVariables::Rename(const QString &oldName, const QString &newName)
{
    const QString oldUpper = NormalName(oldName);
    const QString newUpper = NormalName(newName);
    if (index_.contains(newUpper) || !index_.contains(oldUpper))
        return false;
    const int slot = index_.take(oldUpper);
    index_.insert(newUpper, slot);
    std::replace(order_.begin(), order_.end(), oldUpper, newUpper);
    generation_ = nextGeneration();
    return true;
}

void TVariables::Delete(const QString &name)
{
    const QString upper = NormalName(name);
    const auto it = index_.constFind(upper);
    if (it == index_.constEnd())
        return;
    const int slot = it.value();
    values_[size_t(slot)].clear();
    utf8_[size_t(slot)].set = utf8_[size_t(slot)].pending = false;
    numbers_[size_t(slot)].known = false;
    nulls_[size_t(slot)] = 1;
    index_.erase(it);
    order_.erase(std::find(order_.begin(), order_.end(), upper));
    // The last variable's slot becomes the highest handed out, so deleting the newest variable
    // lets the next one reuse its slot; an emptied store keeps counting upward.
    if (!order_.empty())
        fCnt = index_.value(order_.back());
    generation_ = nextGeneration();
}

QString TVariables::Name(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return order_[size_t(index)];
}

QString TVariables::Text() const
{
    QString out;
    for (const QString &name : order_) {
        out += name;
        out += u'=';
        out += SlotValue(index_.value(name));
        out += QLatin1String("\r\n");
    }
    return out;
}

void TVariables::AddLineText(const QString &s)
{
    QString text = s;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        SetValue(line.left(eq), line.mid(eq + 1, kMaxLineValue), false, ftWideString);
    }
}

QString TVariables::GetAllVarables() const
{
    QString out;
    for (const QString &name : order_) {
        // The display form trims the name and reads the value under the trimmed name.
        const QString shown = UTrim(name);
        bool isNull = false;
        TFieldType type = ftUnknown;
        out += shown;
        out += QLatin1String(" = ");
        out += GetValue(shown, isNull, type);
        out += QLatin1String("\r\n");
    }
    return out;
}

} // namespace vx
