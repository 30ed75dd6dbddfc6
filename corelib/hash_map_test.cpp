#include "corelib/hash_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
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

// A key type whose hash is chosen freely, to show that equal hashes make equal keys.
struct ChosenHashKey {
    uint64 hash;
    int tag;
};
uint64 mapKeyHash(const ChosenHashKey& key) {
    return key.hash;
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

TEST(HashMap, KeysWithEqualHashesAreOneKey) {
    HashMap<ChosenHashKey, int> map;
    map.set({0x1234, 1}, 10);
    map.set({0x1234, 2}, 20);  // same hash, different key: replaces
    map.set({0x1334, 3}, 30);  // same bucket, different hash: a second entry
    const auto* entry = map.find({0x1234, 9});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, 20);
    EXPECT_EQ(entry->key.tag, 1);
    EXPECT_EQ(map.bucket({0x34, 0}).size(), 2u);
}

TEST(HashMap, KeysListedByBucketThenInsertionOrder) {
    std::vector<String> inserted;
    for (int i = 0; i < 600; ++i)
        inserted.push_back(String("k") << String(std::to_string((i * 7919) % 1000).c_str()));
    HashMap<String, int> map;
    for (size_t i = 0; i < inserted.size(); ++i) map.set(inserted[i], int(i));

    std::vector<String> expected = inserted;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const String& a, const String& b) { return bucketOf(a) < bucketOf(b); });
    const qm::ds::Vector<String> keys = map.keys();
    EXPECT_EQ(std::vector<String>(keys.begin(), keys.end()), expected);
}

TEST(HashMap, RemovingFromTheMiddleKeepsOrder) {
    const std::vector<String> keys = keysInOneBucket(3);
    HashMap<String, int> map;
    for (int i = 0; i < 3; ++i) map.set(keys[i], i);

    auto& bucket = map.bucket(keys[1]);
    const auto removed = bucket.extract(1);
    EXPECT_TRUE(removed.key == keys[1]);
    EXPECT_EQ(removed.value, 1);
    ASSERT_EQ(bucket.size(), 2u);
    EXPECT_TRUE(bucket[0].key == keys[0]);
    EXPECT_TRUE(bucket[1].key == keys[2]);
    EXPECT_EQ(map.find(keys[1]), nullptr);
    EXPECT_EQ(map.find(keys[2])->value, 2);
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
        EXPECT_EQ(map.bucket(key).data(), nullptr);
    }
    EXPECT_EQ(object->refCount(), 1);
}

TEST(HashMap, CopyHasExactBucketsAndIsIndependent) {
    const std::vector<String> keys = keysInOneBucket(3);
    HashMap<String, qm::ds::Vector<int>> map;
    for (int i = 0; i < 3; ++i) map.set(keys[i], qm::ds::Vector<int>{i, i});
    ASSERT_EQ(map.bucket(keys[0]).capacity(), 4u);

    HashMap<String, qm::ds::Vector<int>> copy(map);
    EXPECT_EQ(copy.bucket(keys[0]).capacity(), 3u);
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
