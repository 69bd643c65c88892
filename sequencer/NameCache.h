#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// Remembers what a lookup by name gave, for the length of one pass over the
// grid: up to 1040 cells name their picture or sample, while a board holds
// only a handful of different names. Names are kept apart by their last
// character, where the shipped ones differ ("color01" to "color08"), so a
// name is usually compared with one other only.
template <typename T>
class NameCache {
public:
    template <typename Lookup>
    T find(const std::string& name, Lookup lookup)
    {
        Bucket& bucket = buckets[name.empty() ? 0 : static_cast<unsigned char>(name.back()) % buckets.size()];
        for (const auto& [known, value] : bucket) {
            if (known == name)
                return value;
        }
        T value = lookup(name);
        bucket.emplace_back(name, value);
        return value;
    }

private:
    using Bucket = std::vector<std::pair<std::string, T>>;
    std::array<Bucket, 16> buckets;
};
