#include "corelib/hash_map.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "corelib/fnv.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace {

using qm::String;
using qm::uint64;
using qm::ds::HashMap;

int32_t references(const String& s) {
    return static_cast<const qm::impl::String*>(s.impl())->refCount();
}

int bucketOf(const String& s) {
    return int(s.hash() & 0xff);
}

// Distinct texts sharing one bucket, found among "key0", "key1", ...
std::vector<String> keysInOneBucket(size_t wanted) {
    std::map<int, std::vector<String>> byBucket;
    for (int i = 0;; ++i) {
        String key = String("key") << String(std::to_string(i).c_str());
        std::vector<String>& group = byBucket[bucketOf(key)];
        group.push_back(key);
        if (group.size() == wanted) return group;
    }
}

// A key type whose hash is chosen freely: keys with one hash, or sharing one bucket, on demand.
struct ChosenHashKey {
    uint64 hash;
    int tag;
    bool operator==(const ChosenHashKey&) const = default;
};
uint64 mapKeyHash(const ChosenHashKey& key) {
    return key.hash;
}
using ChosenMap = HashMap<ChosenHashKey, String>;

// Keys 0 .. count-1 of bucket 0x34, their hashes differing above the low byte.
ChosenHashKey inBucket34(int i) {
    return {(uint64(i) << 8) | 0x34, i};
}

TEST(HashMap, SetTwiceKeepsOneEntryWithFirstKeyAndLastValue) {
    HashMap<String, String> map;
    const String first("name"), second("name");
    ASSERT_NE(first.impl(), second.impl());
    map.set(first, "one");
    String& stored = map.set(second, "two");
    EXPECT_TRUE(stored == "two");
    EXPECT_EQ(map.bucket(first).size(), 1u);
    const auto* entry = map.find(String("name"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->value == "two");
    EXPECT_EQ(entry->key.impl(), first.impl());
    EXPECT_EQ(entry->hash, first.hash());
}

TEST(HashMap, KeysSharingABucketAreAllFound) {
    const std::vector<String> keys = keysInOneBucket(3);
    HashMap<String, int> map;
    for (int i = 0; i < 3; ++i) map.set(keys[i], i);
    EXPECT_EQ(map.bucket(keys[0]).size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto* entry = map.find(keys[i]);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, i);
    }
    EXPECT_EQ(map.find(String("missing")), nullptr);
}

// Names come from scene files and the string hash is not collision-resistant: equal hashes
// must not merge two different keys, in a small bucket or in an indexed one.
TEST(HashMap, KeysWithEqualHashesStayApart) {
    for (int colliding : {2, 3, 200}) {
        ChosenMap map;
        map.set({0x1334, -1}, "other hash");  // same bucket, different hash
        for (int i = 0; i < colliding; ++i)
            map.set({0x1234, i}, String("v") << String(std::to_string(i).c_str()));
        map.set({0x1234, 1}, "replaced");  // an equal key still replaces
        EXPECT_EQ(map.bucket({0x34, 0}).size(), uint64(colliding) + 1) << colliding;
        for (int i = 0; i < colliding; ++i) {
            const auto* entry = map.find({0x1234, i});
            ASSERT_NE(entry, nullptr) << colliding << " " << i;
            EXPECT_EQ(entry->key.tag, i);
            if (i != 1) {
                EXPECT_TRUE(entry->value == (String("v") << String(std::to_string(i).c_str())));
            }
        }
        EXPECT_TRUE(map.find({0x1234, 1})->value == "replaced");
        EXPECT_EQ(map.find({0x1234, colliding}), nullptr);
        EXPECT_TRUE(map.find({0x1334, -1})->value == "other hash");
    }
}

// An entry's address is its identity for as long as it is in the map: growth of its bucket,
// which moves the bucket's own arrays, must not move it.
TEST(HashMap, ReferencesSurviveGrowthOfTheirBucket) {
    ChosenMap map;
    String& first = map[inBucket34(0)];
    first = "first";
    const ChosenMap::Entry* entry = map.find(inBucket34(0));
    for (int i = 1; i < 1000; ++i) map.set(inBucket34(i), "later");
    EXPECT_EQ(map.find(inBucket34(0)), entry);
    EXPECT_EQ(&map[inBucket34(0)], &first);
    EXPECT_TRUE(first == "first");

    // Assigning one entry's value to a new key's: the right side is read after the insert.
    ChosenMap full;
    full.set(inBucket34(0), "source");
    full.set(inBucket34(1), "filler");  // the bucket's array is now full
    full[inBucket34(2)] = full[inBucket34(0)];
    EXPECT_TRUE(full.find(inBucket34(2))->value == "source");
}

// Past a few entries a map is searched through its index: every key must still be found after
// growth, removal from the middle (which moves later entries of a probe run back) and copying,
// and absent keys must not be.
TEST(HashMap, CrowdedBucketsFindEveryKeyAfterRemovalAndCopy) {
    constexpr int kCount = 1000;
    HashMap<ChosenHashKey, int> map;
    for (int i = 0; i < kCount; ++i) map.set(inBucket34(i), i);
    const auto& bucket = map.bucket(inBucket34(0));
    ASSERT_EQ(bucket.size(), uint64(kCount));

    for (int i = 0; i < kCount; i += 3) EXPECT_TRUE(map.erase(inBucket34(i)));
    EXPECT_FALSE(map.erase(inBucket34(0)));
    EXPECT_EQ(map.size(), uint64(kCount - (kCount + 2) / 3));
    using Map = HashMap<ChosenHashKey, int>;
    const Map copy(map);
    for (const Map* m : {static_cast<const Map*>(&map), &copy}) {
        for (int i = 0; i < kCount; ++i) {
            const auto* entry = m->find(inBucket34(i));
            if (i % 3 == 0) {
                EXPECT_EQ(entry, nullptr) << i;
            } else {
                ASSERT_NE(entry, nullptr) << i;
                EXPECT_EQ(entry->value, i);
            }
        }
        EXPECT_EQ(m->find({0x1234, 5}), nullptr);
    }

    // Shrinking below the index threshold and growing again keeps lookups right.
    for (int i = 0; i < kCount && bucket.size() > 3; ++i) map.erase(inBucket34(i));
    for (int i = kCount; i < kCount + 100; ++i) map.set(inBucket34(i), i);
    int order = 0;
    for (const auto& entry : map.bucket(inBucket34(0))) {
        EXPECT_EQ(map.find(entry.key), &entry);
        EXPECT_EQ(entry.key.tag >= kCount, order++ >= 3);  // insertion order kept
    }
}

TEST(HashMap, KeysListedByBucketThenInsertionOrder) {
    for (int count : {600, 30000}) {  // small buckets, and buckets past the index threshold
        std::vector<String> inserted;
        for (int i = 0; i < count; ++i)
            inserted.push_back(String("k") << String(std::to_string(i * 7919).c_str()));
        HashMap<String, int> map;
        for (size_t i = 0; i < inserted.size(); ++i) map.set(inserted[i], int(i));

        std::vector<String> expected = inserted;
        std::stable_sort(expected.begin(), expected.end(), [](const String& a, const String& b) {
            return bucketOf(a) < bucketOf(b);
        });
        const qm::ds::Vector<String> keys = map.keys();
        EXPECT_EQ(std::vector<String>(keys.begin(), keys.end()), expected) << count;
        for (size_t i = 0; i < inserted.size(); ++i)
            ASSERT_EQ(map.find(String(inserted[i].buf()))->value, int(i)) << count;
    }
}

// Only buckets that have held an entry exist: the listing still goes by bucket number whatever
// order the buckets were first filled in, and a bucket asked for before it holds anything is
// empty.
TEST(HashMap, SparseBucketsListInBucketOrder) {
    ChosenMap map;
    for (uint64 bucket : {0xffu, 0x00u, 0x80u, 0x01u, 0x40u, 0xc1u})
        map.set({(bucket << 8) | bucket, int(bucket)}, "v");
    const ChosenMap& constant = map;
    EXPECT_TRUE(constant.bucket({0x22, 0}).empty());
    map.set({0x1122, 0x22}, "w");
    map.set({0x0233, 0x33}, "x");
    std::vector<int> listed;
    map.forEach([&](const ChosenMap::Entry& entry) { listed.push_back(entry.key.tag); });
    EXPECT_EQ(listed, (std::vector<int>{0x00, 0x01, 0x22, 0x33, 0x40, 0x80, 0xc1, 0xff}));
    for (int tag : listed) {
        const uint64 hash = tag == 0x22 ? 0x1122 : tag == 0x33 ? 0x0233 : (uint64(tag) << 8) | tag;
        ASSERT_NE(map.find({hash, tag}), nullptr) << tag;
    }
    EXPECT_EQ(map.find({0x0133, 0x33}), nullptr);
}

// An empty map is a few words with nothing allocated, and a moved-from map is empty and usable.
TEST(HashMap, EmptyMapsAllocateNothing) {
    constexpr size_t kMaps = 1000;
    const size_t before = mallinfo2().uordblks;
    const std::unique_ptr<HashMap<String, String>[]> maps(new HashMap<String, String>[kMaps]);
    EXPECT_LE(mallinfo2().uordblks - before, kMaps * 64 + 64);

    HashMap<String, String> source{{"en", "Text"}};
    HashMap<String, String> moved(std::move(source));
    EXPECT_TRUE(moved.find(String("en"))->value == "Text");
    EXPECT_EQ(source.keys().size(), 0u);
    EXPECT_EQ(source.find(String("en")), nullptr);
    source.set("de", "Text");
    EXPECT_EQ(source.keys().size(), 1u);
}

// Removal from the first, middle and last place of a bucket, in a small map and an indexed one;
// eraseIf leaves the entry when its value is refused.
TEST(HashMap, RemovingKeepsOrderOfTheOthers) {
    for (size_t filler : {size_t(0), size_t(100)}) {
        const std::vector<String> keys = keysInOneBucket(5);
        HashMap<String, int> map;
        for (int i = 0; i < 5; ++i) map.set(keys[size_t(i)], i);
        for (size_t i = 0; i < filler; ++i)
            map.set(String("filler") << String(std::to_string(i).c_str()), -1);

        EXPECT_FALSE(map.eraseIf(keys[2], [](int value) { return value != 2; }));
        for (size_t gone : {size_t(2), size_t(0), size_t(4)}) EXPECT_TRUE(map.erase(keys[gone]));
        std::vector<int> left;
        for (const auto& entry : map.bucket(keys[1]))
            if (entry.value >= 0) left.push_back(entry.value);  // fillers may share the bucket
        EXPECT_EQ(left, (std::vector<int>{1, 3})) << filler;
        for (size_t gone : {size_t(2), size_t(0), size_t(4)})
            EXPECT_EQ(map.find(keys[gone]), nullptr) << filler;
        EXPECT_EQ(map.find(keys[3])->value, 3);
        map.set(keys[0], 10);  // a returning key goes last
        left.clear();
        for (const auto& entry : map.bucket(keys[1]))
            if (entry.value >= 0) left.push_back(entry.value);  // fillers may share the bucket
        EXPECT_EQ(left, (std::vector<int>{1, 3, 10})) << filler;
    }
}

// Address keys are found through the index by the address itself: every object of an array,
// after removal of half of them in an order unrelated to their addresses, and no other address.
TEST(HashMap, AddressKeysFoundAfterScatteredRemoval) {
    std::vector<uint64> objects(5000);
    HashMap<void*, size_t> map;
    for (size_t i = 0; i < objects.size(); ++i) map.set(&objects[i], i);
    // 7 * i over the even i visits every even place once, in a scattered order.
    for (size_t i = 0; i < objects.size(); i += 2)
        ASSERT_TRUE(map.erase(&objects[(i * 7) % objects.size()])) << i;
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto* entry = map.find(&objects[i]);
        if (i % 2 == 0) {
            EXPECT_EQ(entry, nullptr) << i;
        } else {
            ASSERT_NE(entry, nullptr) << i;
            EXPECT_EQ(entry->value, i);
        }
    }
    EXPECT_EQ(map.find(objects.data() + objects.size()), nullptr);
    EXPECT_EQ(map.size(), objects.size() / 2);
}

// A probe run that wraps from the index's last slot to its first, broken in each place. The
// address 8 * m starts at slot 4 * m of the first 67-slot table, so slot h is the home of
// 8 * (17 * h % 67 + 67 * j) (4 * 17 is 1 past 67). Eighteen keys keep the index after a removal.
TEST(HashMap, RemovalFromAProbeRunAcrossTheIndexEnd) {
    const auto startingAt = [](uint64 slot, uint64 j) {
        return reinterpret_cast<void*>(uintptr_t(8 * (17 * slot % 67 + 67 * j)));
    };
    std::vector<void*> keys;
    for (uint64 j = 1; j <= 4; ++j) keys.push_back(startingAt(66, j));
    // Homes the wrapped run passes over, and one just before it.
    for (uint64 slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 65})
        keys.push_back(startingAt(slot, 1));
    for (size_t gone = 0; gone < keys.size(); ++gone) {
        HashMap<void*, size_t> map;
        for (size_t i = 0; i < keys.size(); ++i) map.set(keys[i], i);
        ASSERT_TRUE(map.erase(keys[gone]));
        for (size_t i = 0; i < keys.size(); ++i) {
            const auto* entry = map.find(keys[i]);
            if (i == gone) {
                EXPECT_EQ(entry, nullptr) << gone;
            } else {
                ASSERT_NE(entry, nullptr) << gone << " " << i;
                EXPECT_EQ(entry->value, i);
            }
        }
    }
}

TEST(HashMap, IndexingInsertsDefaultValue) {
    HashMap<String, String> map;
    String& value = map[String("absent")];
    EXPECT_TRUE(value.isEmpty());
    value = "filled";
    const auto* entry = map.find(String("absent"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->value == "filled");
    EXPECT_TRUE(map[String("absent")] == "filled");
    EXPECT_EQ(map.keys().size(), 1u);
}

TEST(HashMap, ListWithRepeatedKeyKeepsLastValue) {
    HashMap<String, int> map{{"a", 1}, {"b", 2}, {"a", 3}};
    EXPECT_EQ(map.keys().size(), 2u);
    EXPECT_EQ(map.find(String("a"))->value, 3);
    EXPECT_EQ(map.find(String("b"))->value, 2);
}

using PointerMap = HashMap<void*, int>;
using NumberMap = HashMap<uint64, int>;

TEST(HashMap, EightByteKeysHashWithFnv1a) {
    int objects[2];
    void* const a = &objects[0];
    const uint64 number = 0x0123456789abcdefull;
    EXPECT_EQ(PointerMap::keyHash(a), qm::fnv1a64(&a, 8));
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = (unsigned char)(number >> (8 * i));  // little end first
    EXPECT_EQ(NumberMap::keyHash(number), qm::fnv1a64(bytes, 8));

    // The lowest byte enters first, so keys differing only there never share a bucket.
    for (uintptr_t base : {uintptr_t(0x7f0000001000), uintptr_t(0x55aa00000000)}) {
        for (uintptr_t low = 1; low < 256; ++low) {
            const uint64 h0 = PointerMap::keyHash(reinterpret_cast<void*>(base));
            const uint64 h1 = PointerMap::keyHash(reinterpret_cast<void*>(base + low));
            ASSERT_NE(h0 & 0xff, h1 & 0xff) << low;
        }
    }

    HashMap<void*, uint64> subscribers;
    subscribers.set(a, 7);
    EXPECT_EQ(subscribers.find(a)->value, 7u);
    EXPECT_EQ(subscribers.find(&objects[1]), nullptr);
}

struct Counted : qm::RefCounted {};
using Handle = qm::RefersTo<qm::RefCounted>;
using HandleMap = HashMap<Handle, Handle>;

TEST(HashMap, HandleKeysHashToTheirImplementationAndHoldReferences) {
    Counted* object = new Counted;
    Handle key(object);
    {
        HandleMap map;
        EXPECT_EQ(HandleMap::keyHash(key),
                  uint64(reinterpret_cast<uintptr_t>(static_cast<qm::RefCounted*>(object))));
        map.set(key, key);
        EXPECT_EQ(object->refCount(), 3);
        ASSERT_NE(map.find(key), nullptr);
        HandleMap copy(map);
        EXPECT_EQ(object->refCount(), 5);
        map.clear();
        EXPECT_EQ(object->refCount(), 3);
        EXPECT_EQ(map.find(key), nullptr);
        EXPECT_TRUE(map.bucket(key).empty());
    }
    EXPECT_EQ(object->refCount(), 1);
}

TEST(HashMap, CopyKeepsOrderAndIsIndependent) {
    const std::vector<String> keys = keysInOneBucket(3);
    HashMap<String, qm::ds::Vector<int>> map;
    for (int i = 0; i < 3; ++i) map.set(keys[i], qm::ds::Vector<int>{i, i});

    HashMap<String, qm::ds::Vector<int>> copy(map);
    EXPECT_EQ(copy.keys().size(), 3u);
    EXPECT_TRUE(copy.keys()[1] == keys[1]);
    EXPECT_EQ(references(keys[0]), 3);
    copy[keys[0]].push_back(5);
    EXPECT_EQ(map.find(keys[0])->value.size(), 2u);
    EXPECT_EQ(copy.find(keys[0])->value.size(), 3u);

    // A replaced vector value is moved in, not copied.
    qm::ds::Vector<int> replacement{9, 9, 9};
    const int* block = replacement.data();
    EXPECT_EQ(map.set(keys[1], std::move(replacement)).data(), block);
}

}  // namespace
