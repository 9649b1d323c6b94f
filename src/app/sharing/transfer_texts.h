// The file transfer dialog's fixed texts that depend on a value: byte sizes as people read
// them, and the sentence for each error code of the file service; and the file service's
// phases, read once from a reply's "phase" text.
#pragma once

#include <cstdint>
#include <string_view>

#include <QString>

namespace sharing {

// Below 1024: "n B"; below 1,048,576: n ÷ 1024 with one decimal and " KiB"; from there
// on n ÷ 1,048,576 with two decimals and " MiB" (1,048,575 reads "1024.0 KiB").
QString sizeText(std::int64_t bytes);

// The sentence for an "error" code of a reply whose phase is "error"; unknown codes and
// a missing code (empty) give the general sentence.
QString errorText(std::string_view code);

// The phase of a file service reply. none: no reply yet, or one without a phase; other: a
// phase text this side does not know (shown as connecting, like none).
enum class TransferPhase { none, offer, waiting, stream, retry, approval, done, error, other };
TransferPhase transferPhase(std::string_view text);
// The reply's text of `phase` ("" for none and other).
std::string_view phaseText(TransferPhase phase);

}  // namespace sharing
