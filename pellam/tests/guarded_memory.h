// Bytes laid against a page that the process may not touch, so that an access
// reaching one byte past them faults at once. A heap block has slack on both
// sides, where a read past the end returns a neighbour's bytes unseen; the
// host runtime's records and pixels may end at the end of a page.
#pragma once
#include <cstddef>
#include <cstdint>

class GuardedBytes {
public:
    // Which edge of the bytes touches an inaccessible page (the other edge has
    // accessible bytes of the same allocation beyond it, up to a page).
    enum class Edge { End, Start };

    GuardedBytes(size_t size, Edge edge);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* region_;
    size_t region_size_;
    uint8_t* data_;
    size_t size_;
};

inline const char* EdgeName(GuardedBytes::Edge edge) { return edge == GuardedBytes::Edge::End ? "end" : "start"; }
