// An expression over the number fields of a record, as Set Cells, the table's filter and
// tavo-record set take it: `round(Health * 1.1)`, `min(255, Health + 20)`,
// `if(Cost > 100, Health * 1.1, Health)`, `Cost > 100 and Walk < 5`. Read and evaluated by
// muParser, with its operators (+ - * / ^, < > <= >= == !=, && ||, c ? a : b) and functions
// (abs, sqrt, rint, min, max, sum, avg, ...), and these of the program's own:
//   if(c, a, b)   a when c is not 0, otherwise b
//   round(x)      the nearest whole number, halves away from zero
//   and, or       as && and ||
// A field is named as in the table's header ("Health", "Spawn3.FirstNum"); only number
// (byte) fields can be named, a text is no number. A lone `=` is refused (muParser would
// take it for an assignment): == compares. A comparison is 1 when it holds and 0 when not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/RecordImage.h"
#include "record/RecordKinds.h"

namespace tavo::exchange {

class Expression {
public:
    // The expression that `text` denotes over records of `kind`, or nothing with the sentence
    // that says why in `why` ("\"Helth + 1\" names no field of MONS: Helth.").
    static std::optional<Expression> parse(const RecordKind& kind, std::string_view text, std::string& why);

    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

    const std::string& text() const;
    // The fields it names, in the order of the record.
    const std::vector<const ValueField*>& fields() const;
    // Its value for a record (inf or nan where the arithmetic gives them, as 1/0 does).
    double evaluate(const RecordImage& image) const;
    // Its value with the fields it names given in the order of fields().
    double evaluate(std::span<const std::uint8_t> values) const;

private:
    struct State;
    explicit Expression(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// What a value comes to as a byte field's value.
enum class ByteFit { Stored, NotWhole, OutOfRange };

// A value that lies within a billionth of a whole number counts as that number, so that
// 100 * 1.1 stores 110. With `clamp`, a whole value below 0 stores 0 and above 255 stores
// 255 (and so does a value beyond them that is not whole); nan is never stored.
ByteFit fitByte(double value, bool clamp, std::uint8_t& out);

// The value as messages show it: the shortest decimal that reads back as the same value.
std::string formatValue(double value);

// The sentence for a value that fitByte refuses, after what names the cell or field, e.g.
//   "A.MONS", Health: the expression gives 277, beyond 0 to 255.
std::string refusedValueMessage(std::string_view subject, double value, ByteFit fit);

}  // namespace tavo::exchange
