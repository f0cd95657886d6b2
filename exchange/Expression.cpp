/*
 * Turns text such as Health * 1.1 into a muParser expression bound to the byte fields of a record
 * kind, and judges whether a result can be stored in a byte. Parsing looks up the names that the
 * text uses, gives each field a slot of type double and hands the slot's address to the parser.
 * Evaluating fills the slots first and then lets the parser read them, so one parsed expression
 * serves many records. The verdict of fitByte picks the ending of the refusal sentence.
 */
#include "exchange/Expression.h"

#include <muParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "record/Notation.h"

namespace tavo::exchange {
namespace {

// Both a and b are worked out before the call, so the branch not taken may be inf or nan without
// effect: if(Cost == 0, 0, 1 / Cost) gives 0 for a Cost of 0. A nan condition picks a, since nan
// != 0 holds.
double ifThen(double c, double a, double b) { return c != 0 ? a : b; }
double both(double a, double b) { return a != 0 && b != 0 ? 1 : 0; }
double either(double a, double b) { return a != 0 || b != 0 ? 1 : 0; }
double rounded(double x) { return std::round(x); }

// The characters of a name: those of muParser's own, and the dot of a group's member.
constexpr const char* kNameChars = "0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The place of a lone `=`, which muParser takes for an assignment, or nothing.
std::optional<std::size_t> loneEquals(std::string_view text) {
    // Passes over == as a pair, so that its second sign is not tested by itself, and over <=, >=
    // and != by the sign before. In "a = b" it returns 2; an = at either end of the text counts as
    // lone too.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') continue;
        const char before = i > 0 ? text[i - 1] : '\0';
        const char after = i + 1 < text.size() ? text[i + 1] : '\0';
        if (after == '=') {
            ++i;
            continue;
        }
        if (before != '<' && before != '>' && before != '!') return i;
    }
    return std::nullopt;
}

}  // namespace

// Kept on the heap because the parser holds the addresses of the slots: moving an Expression moves
// the pointer to this and leaves those addresses valid.
struct Expression::State {
    std::string text;
    mu::Parser parser;
    std::vector<const ValueField*> fields;
    // Mutable because the const evaluate() writes here before each run; two threads must therefore
    // not evaluate one Expression at the same time.
    mutable std::vector<double> slots;  // the fields' values, which the parser reads
};

Expression::Expression(std::unique_ptr<State> state) : state_(std::move(state)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

std::optional<Expression> Expression::parse(const RecordKind& kind, std::string_view text, std::string& why) {
    const std::string shown = inQuotes(text);
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        why = "The expression is empty.";
        return std::nullopt;
    }
    if (loneEquals(text)) {
        why = shown + " holds a lone =; == compares two values.";
        return std::nullopt;
    }
    auto state = std::make_unique<State>();
    state->text = std::string(text);
    try {
        mu::Parser& p = state->parser;
        // Must come before the text is read and the variables are defined: without the dot as a
        // name character, Spawn3.FirstNum would not pass as one name.
        p.DefineNameChars(kNameChars);
        p.DefineFun("if", ifThen);
        p.DefineFun("round", rounded);
        p.DefineOprt("and", both, mu::prLAND);
        p.DefineOprt("or", either, mu::prLOR);
        p.SetExpr(state->text);
        // The names it uses, read without defining them first.
        const mu::varmap_type used = p.GetUsedVar();
        // The names are sorted into lists before any is refused, so that one message can tell all
        // of a kind. Unknown names are reported ahead of text fields.
        std::vector<std::string> unknown, texts;
        for (const auto& [name, unused] : used) {
            const ValueField* f = findField(kind, name);
            if (!f)
                unknown.push_back(name);
            else if (f->ref.valueKind() != ValueKind::Byte)
                texts.push_back(name);
            else
                state->fields.push_back(f);
        }
        const auto names = [](const std::vector<std::string>& list) {
            std::string out;
            for (const std::string& n : list) out += (out.empty() ? "" : ", ") + inQuotes(n);
            return out;
        };
        if (!unknown.empty()) {
            why = shown + " names no field of " + std::string(kind.title) + ": " + names(unknown) + ".";
            return std::nullopt;
        }
        if (!texts.empty()) {
            why = shown + " names " + names(texts) + (texts.size() == 1 ? ", which is not a number field" : ", which are not number fields") +
                  ": an expression names only number fields.";
            return std::nullopt;
        }
        // The parser's map runs by name, while fields() promises the order of the record. Slot i
        // belongs to fields[i], so the sort must come before the slots are bound.
        std::ranges::sort(state->fields, [](const ValueField* a, const ValueField* b) { return a->ref.offset() < b->ref.offset(); });
        // The slots get their final size here, before an address is taken; a later growth could
        // move them and leave the parser reading freed memory.
        state->slots.assign(state->fields.size(), 0);
        for (std::size_t i = 0; i < state->fields.size(); ++i) p.DefineVar(state->fields[i]->name, &state->slots[i]);
        // The slots are all 0 here and the result is dropped, so 1 / Health is accepted although
        // it gives inf.
        p.Eval();  // the parser checks the whole of it on the first evaluation
    } catch (const mu::Parser::exception_type& e) {
        why = shown + " is not an expression: " + e.GetMsg() + ".";
        return std::nullopt;
    }
    return Expression(std::move(state));
}

const std::string& Expression::text() const { return state_->text; }

const std::vector<const ValueField*>& Expression::fields() const { return state_->fields; }

double Expression::evaluate(const RecordImage& image) const {
    // A byte field is one byte wide, and parse() let no other kind through, so the first byte is
    // the whole value.
    for (std::size_t i = 0; i < state_->fields.size(); ++i) state_->slots[i] = image.fieldBytes(state_->fields[i]->ref).front();
    return state_->parser.Eval();
}

double Expression::evaluate(std::span<const std::uint8_t> values) const {
    // Value i goes to slot i, so the caller must give one value for each entry of fields(), in
    // that order.
    for (std::size_t i = 0; i < values.size(); ++i) state_->slots[i] = values[i];
    return state_->parser.Eval();
}

ByteFit fitByte(double value, bool clamp, std::uint8_t& out) {
    if (std::isnan(value)) return ByteFit::NotWhole;
    // Clamping comes before the test for a whole number, so 277.5 stores 255 with clamp and is
    // NotWhole without it.
    if (clamp) value = std::clamp(value, 0.0, 255.0);
    const double whole = std::round(value);
    // The tolerance grows with the value but is at least 1e-9. Infinity passes this test, as inf -
    // inf is nan and compares false, and is then caught as OutOfRange.
    if (std::abs(value - whole) > 1e-9 * std::max(1.0, std::abs(value))) return ByteFit::NotWhole;
    if (whole < 0 || whole > 255) return ByteFit::OutOfRange;
    out = static_cast<std::uint8_t>(whole);
    return ByteFit::Stored;
}

std::string formatValue(double value) {
    if (std::isnan(value)) return "no number";
    if (std::isinf(value)) return value > 0 ? "infinity" : "minus infinity";
    char buffer[64];
    // The shortest form of a double needs far fewer than 64 characters, so the "?" below is a mere
    // fallback.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string refusedValueMessage(std::string_view subject, double value, ByteFit fit) {
    const std::string what = std::string(subject) + " the expression gives " + formatValue(value);
    return fit == ByteFit::OutOfRange ? what + ", beyond 0 to 255." : what + ", not a whole number.";
}

}  // namespace tavo::exchange
