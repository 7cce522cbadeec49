// Each engine in the one call shape of the table of algorithms
// (algorithms.h). The engines keep the functions they were written with;
// a Calls struct names an engine's state type and adapts its start, update
// and finish to (state), (state, data, length) and (state, digest bytes),
// adding nothing. The templates at the end turn a Calls struct into the
// table's untyped entries over a state buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "digest/bytes.h"
#include "digest/crc32.h"
#include "digest/md5.h"
#include "digest/sha1.h"
#include "digest/sha256.h"
#include "digest/sha512.h"

// The running value starts at all ones and is complemented at the end; the
// digest is that value, most significant byte first.
struct Crc32Calls {
    using State = std::uint32_t;
    static void init(State& value) { value = 0xFFFFFFFF; }
    static void update(State& value, const void* data, std::size_t length) { value = crc32_update(length, value, data); }
    static void final(State& value, std::uint8_t* digest) { store_be32(digest, ~value); }
};

struct Md5Calls {
    using State = Md5State;
    static void init(State& state) { md5_init(state); }
    static void update(State& state, const void* data, std::size_t length) { md5_update(state, data, length); }
    static void final(State& state, std::uint8_t* digest) {
        md5_final(state);
        std::memcpy(digest, state.digest, sizeof state.digest);
    }
};

struct Sha1Calls {
    using State = Sha1State;
    static void init(State& state) { sha1_init(state); }
    static void update(State& state, const void* data, std::size_t length) { sha1_update(state, data, length); }
    static void final(State& state, std::uint8_t* digest) { sha1_final(digest, state); }
};

// An engine whose own functions already take the table's arguments, on a
// state of its own type.
template <class StateType, void (*kInit)(StateType&), void (*kUpdate)(StateType&, const void*, std::size_t),
          void (*kFinal)(StateType&, std::uint8_t*)>
struct DirectCalls {
    using State = StateType;
    static void init(State& state) { kInit(state); }
    static void update(State& state, const void* data, std::size_t length) { kUpdate(state, data, length); }
    static void final(State& state, std::uint8_t* digest) { kFinal(state, digest); }
};

using Sha256Calls = DirectCalls<Sha256State, sha256_reset, sha256_update, sha256_final>;
// SHA-384 and SHA-512 share a state and its update.
using Sha384Calls = DirectCalls<Sha512State, sha384_reset, sha512_update, sha384_final>;
using Sha512Calls = DirectCalls<Sha512State, sha512_reset, sha512_update, sha512_final>;

// The state that table_init made in `buffer`.
template <class Calls>
typename Calls::State& state_in(void* buffer) {
    return *std::launder(static_cast<typename Calls::State*>(buffer));
}

// Makes a fresh state in `buffer` and starts it.
template <class Calls>
void table_init(void* buffer) {
    Calls::init(*::new (buffer) typename Calls::State{});
}

template <class Calls>
void table_update(void* buffer, const void* data, std::size_t length) {
    Calls::update(state_in<Calls>(buffer), data, length);
}

template <class Calls>
void table_final(void* buffer, std::uint8_t* digest) {
    Calls::final(state_in<Calls>(buffer), digest);
}
