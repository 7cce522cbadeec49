// The frame every block engine shares (MD5, SHA-1, SHA-256, SHA-384/512):
// pending bytes wait in the state's block, whole blocks go to the kernel
// straight from the caller's memory, and the end of the message is marked
// with 0x80, zeros and the message length in bits. Each algorithm brings its
// traits: block and length sizes, its bit counter, how the length is written,
// and the kernel that compresses blocks.
//
//   struct Traits {
//       using State = ...;                      // has `chain` and `block`
//       static constexpr std::size_t kBlockSize, kLengthSize;
//       static std::size_t pending(const State&);          // bytes in block
//       static void count(State&, std::size_t bytes);       // bit counter
//       static void write_length(std::uint8_t* at, const State&);
//       static auto kernel();                   // (chain, data, blocks)
//   };
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Adds `length` bytes at `data` to a stream whose `pending` bytes wait in
// `block`. The data first completes the pending block, then whole blocks go
// to `compress(blocks_at, count)` straight from the caller's memory (read,
// never written), and the tail is kept in `block` for the next call.
template <std::size_t kBlockSize, class Compress>
inline void add_to_blocks(std::uint8_t (&block)[kBlockSize], std::size_t pending, const std::uint8_t* data,
                          std::size_t length, Compress compress) {
    if (pending > 0) {
        const std::size_t free = kBlockSize - pending;
        if (length < free) {
            std::memcpy(block + pending, data, length);
            return;
        }
        std::memcpy(block + pending, data, free);
        compress(block, std::size_t{1});
        data += free;
        length -= free;
    }
    if (const std::size_t whole = length / kBlockSize; whole > 0) {
        compress(data, whole);
        data += whole * kBlockSize;
        length -= whole * kBlockSize;
    }
    if (length > 0) std::memcpy(block, data, length);
}

// Adds `bytes` message bytes to a bit counter kept in two words (two 32-bit
// halves of a 64-bit count, or two 64-bit halves of a 128-bit count).
template <class Word>
void add_message_bits(Word& low, Word& high, std::uint64_t bytes) {
    constexpr int kWordBits = static_cast<int>(sizeof(Word)) * 8;
    const Word added = static_cast<Word>(bytes << 3);
    low += added;
    if (low < added) ++high;
    high += static_cast<Word>(bytes >> (kWordBits - 3));
}

// The part of the traits shared by the engines that keep their bit count in
// two words, `bits_low` and `bits_high` (MD5, SHA-1, SHA-384/512).
template <class StateType, std::size_t kBlock, std::size_t kLength>
struct SplitCountTraits {
    using State = StateType;
    static constexpr std::size_t kBlockSize = kBlock;
    static constexpr std::size_t kLengthSize = kLength;

    static std::size_t pending(const State& state) { return (state.bits_low >> 3) % kBlockSize; }
    static void count(State& state, std::size_t bytes) { add_message_bits(state.bits_low, state.bits_high, bytes); }
};

template <class Traits>
void md_update(typename Traits::State& state, const void* data, std::size_t length) {
    if (length == 0) return;
    const auto run = Traits::kernel();
    const std::size_t pending = Traits::pending(state);
    Traits::count(state, length);
    add_to_blocks(state.block, pending, static_cast<const std::uint8_t*>(data), length,
                  [&](const std::uint8_t* blocks, std::size_t count) { run(state.chain, blocks, count); });
}

// Adds the same bytes to several streams of one block size, with `joint`
// (chains..., blocks_at, count) compressing whole blocks into every chain in
// one pass. Streams with the same number of pending bytes have their block
// boundaries at the same places in `data`: each completes its pending block
// on its own (their pending bytes need not be the same), the whole blocks
// go through `joint` straight from the caller's memory, and each keeps the
// tail. Streams whose pending counts differ are updated one by one.
template <class First, class... Rest, class Joint>
void md_update_jointly(Joint joint, const void* data, std::size_t length, typename First::State& first,
                       typename Rest::State&... rest) {
    static_assert(((Rest::kBlockSize == First::kBlockSize) && ...));
    constexpr std::size_t kBlock = First::kBlockSize;
    auto update_each = [&](const std::uint8_t* bytes, std::size_t count) {
        md_update<First>(first, bytes, count);
        (md_update<Rest>(rest, bytes, count), ...);
    };
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t pending = First::pending(first);
    if (((Rest::pending(rest) != pending) || ...)) {
        update_each(bytes, length);
        return;
    }
    const std::size_t head = pending == 0 ? 0 : std::min(length, kBlock - pending);
    update_each(bytes, head);
    bytes += head;
    length -= head;
    if (const std::size_t whole = length / kBlock; whole > 0) {
        First::count(first, whole * kBlock);
        (Rest::count(rest, whole * kBlock), ...);
        joint(first.chain, rest.chain..., bytes, whole);
        bytes += whole * kBlock;
        length -= whole * kBlock;
    }
    update_each(bytes, length);
}

// Pads the message and compresses the last block or two into the chain. The
// length is the one counted before the pad: the pad bytes are not message.
template <class Traits>
void md_pad(typename Traits::State& state) {
    constexpr std::size_t kBlock = Traits::kBlockSize;
    const std::size_t pending = Traits::pending(state);
    std::uint8_t tail[2 * kBlock] = {};
    std::memcpy(tail, state.block, pending);
    tail[pending] = 0x80;
    const std::size_t size = pending < kBlock - Traits::kLengthSize ? kBlock : 2 * kBlock;
    Traits::write_length(tail + size - Traits::kLengthSize, state);
    Traits::kernel()(state.chain, tail, size / kBlock);
}
