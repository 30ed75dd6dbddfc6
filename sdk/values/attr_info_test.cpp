#include "sdk/values/attr_info.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "corelib/ref_counted.h"

namespace {

using qm::BufRef;
using qm::RefersTo;
using qm::String;
using qm::StringVector;
using qm::vessa_sdk::typedDefault;
using qm::vessa_sdk::impl::AttrInfo;
using qm::vessa_sdk::interfaces::IEnumItem;
using qm::vessa_sdk::interfaces::INode;
namespace math = qm::math;
using namespace qm::vessa_sdk;  // AttrType_* enumerators

// A description held the way its owners hold it: the handle takes the first reference.
struct Held {
    explicit Held(AttrType kind) : handle(new AttrInfo(kind)) {}
    Held() : handle(new AttrInfo()) {}
    AttrInfo* operator->() { return handle.impl(); }
    RefersTo<AttrInfo> handle;
};

// An output value that differs from every type's default, so a read that forgets to reset it
// shows.
template <class T>
T notDefault() {
    if constexpr (std::is_same_v<T, bool>) {
        return true;
    } else if constexpr (std::is_same_v<T, String>) {
        return String("stale");
    } else {
        T value;
        std::memset(static_cast<void*>(&value), 0x3f, sizeof(T));
        return value;
    }
}

template <class T>
bool isDefault(const T& value) {
    if constexpr (std::is_same_v<T, BufRef>)
        return value.ptr == nullptr && value.type == qm::DataType::Null && value.count == 0 &&
               value.stride == 0 && value.offset == 0 && !value.takeOwnership;
    else
        return value == typedDefault<T>();
}

TEST(AttrInfo, FreshDescriptionHasTheDocumentedSettings) {
    Held info(AttrType_Real);
    EXPECT_EQ(info->type(), AttrType_Real);
    EXPECT_EQ(info->arrayType(), AttrType_Null);
    EXPECT_EQ(info->bufferType(), qm::DataType::Null);
    EXPECT_EQ(info->precision(), 3u);
    EXPECT_EQ(info->step(), 0.0);
    EXPECT_TRUE(info->realtime());
    EXPECT_FALSE(info->isEnum());
    EXPECT_EQ(info->enumItemCount(), 0u);
    EXPECT_TRUE(info->units().isEmpty());
    EXPECT_TRUE(info->accepted().empty());
    double real = 7.0;
    EXPECT_TRUE(info->defaultAsReal(real));
    EXPECT_EQ(real, 0.0);
    for (double bound : {1.0, 2.0}) {
        EXPECT_TRUE(info->softMaxAsReal(bound));
        EXPECT_EQ(bound, 0.0);
    }
}

TEST(AttrInfo, StartsUnheldAndTheLastHandleDestroysIt) {
    auto* info = new AttrInfo(AttrType_Int);
    EXPECT_EQ(info->refCount(), 0);
    IEnumItem* item = info->addEnumItem(qm::int64(1), "one", "", "");
    item->incRef();  // outlives the description, to see the description let go of it
    {
        RefersTo<AttrInfo> handle(info);
        EXPECT_EQ(info->refCount(), 1);
    }
    EXPECT_EQ(static_cast<qm::vessa_sdk::impl::EnumItem*>(item)->refCount(), 1);
    item->decRef();
}

// Every one of the eighty reads of a Null description fails and leaves its type's default.
TEST(AttrInfo, ReadsOfANullDescriptionFailWithTheDefaultLeft) {
    Held info;
    EXPECT_EQ(info->type(), AttrType_Null);
#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type)             \
    {                                                                  \
        Type out = notDefault<Type>();                                 \
        EXPECT_FALSE(info->block##As##Word(out)) << #block "As" #Word; \
        EXPECT_TRUE(isDefault(out)) << #block "As" #Word;              \
    }
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type)
    VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE
    math::Quat quat;
    info->defaultAsQuat(quat);
    EXPECT_EQ(quat, math::Quat(0, 0, 0, 1));
    math::Mat4 matrix;
    info->defaultAsMat4(matrix);
    EXPECT_EQ(matrix, math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

// The definition parser makes a Null description and gives its values their kind directly.
TEST(AttrInfo, KindIsSetThroughTheStoredValues) {
    Held info;
    for (qm::vessa_sdk::impl::Value* value :
         {&info->defaultValue(), &info->minValue(), &info->maxValue(), &info->softMinValue(),
          &info->softMaxValue()})
        *value = qm::vessa_sdk::impl::Value(AttrType_String);
    EXPECT_EQ(info->type(), AttrType_String);
    EXPECT_TRUE(info->setDefaultString("text"));
    EXPECT_TRUE(info->setSoftMaxString("bound"));
    String text;
    EXPECT_TRUE(info->softMaxAsString(text));
    EXPECT_EQ(text, "bound");
    double real = 1.0;
    EXPECT_FALSE(info->minAsReal(real));
}

TEST(AttrInfo, WritesConvertIntoTheDescriptionsKind) {
    Held integer(AttrType_Int);
    EXPECT_TRUE(integer->setDefaultReal(2.5));
    qm::int64 stored = 0;
    EXPECT_TRUE(integer->defaultAsInt(stored));
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(integer->type(), AttrType_Int);

    Held real(AttrType_Real);
    ASSERT_TRUE(real->setDefaultReal(1.5));
    EXPECT_FALSE(real->setDefaultVec3(math::Vec3(1, 2, 3)));
    double kept = 0;
    EXPECT_TRUE(real->defaultAsReal(kept));
    EXPECT_EQ(kept, 1.5);
    EXPECT_FALSE(real->setDefaultString("1"));
    EXPECT_TRUE(real->setDefaultBool(true));
    EXPECT_TRUE(real->defaultAsReal(kept));
    EXPECT_EQ(kept, 1.0);
}

TEST(AttrInfo, NodeAndBufferWritesAlwaysRefuse) {
    float data[3] = {1, 2, 3};
    const BufRef buffer{data, qm::DataType::Float, 3, 0, 0, false};
    for (AttrType kind : {AttrType_Node, AttrType_Buffer, AttrType_Real}) {
        Held info(kind);
        EXPECT_FALSE(info->setDefaultNode(nullptr)) << attrTypeName(kind);
        EXPECT_FALSE(info->setMaxBuffer(buffer)) << attrTypeName(kind);
    }
}

// Each block reads and writes its own value: the default and the four bounds stay apart.
TEST(AttrInfo, EachBlockWorksOnItsOwnValue) {
    Held info(AttrType_Real);
    EXPECT_TRUE(info->setDefaultReal(1));
    EXPECT_TRUE(info->setMinReal(2));
    EXPECT_TRUE(info->setMaxReal(3));
    EXPECT_TRUE(info->setSoftMinReal(4));
    EXPECT_TRUE(info->setSoftMaxReal(5));
    double values[5] = {};
    EXPECT_TRUE(info->defaultAsReal(values[0]));
    EXPECT_TRUE(info->minAsReal(values[1]));
    EXPECT_TRUE(info->maxAsReal(values[2]));
    EXPECT_TRUE(info->softMinAsReal(values[3]));
    EXPECT_TRUE(info->softMaxAsReal(values[4]));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], i + 1);
}

TEST(AttrInfo, ReadsFollowTheValueConversions) {
    Held info(AttrType_Vec4);
    ASSERT_TRUE(info->setDefaultVec4(math::Vec4(2, 4, 6, 2)));
    math::Pos3 position;
    EXPECT_TRUE(info->defaultAsPos3(position));
    EXPECT_EQ(position, math::Pos3(1, 2, 3));
    math::Vec3 vector;
    EXPECT_TRUE(info->defaultAsVec3(vector));
    EXPECT_EQ(vector, math::Vec3(2, 4, 6));
    bool flag = true;
    EXPECT_FALSE(info->defaultAsBool(flag));
    EXPECT_FALSE(flag);
}

TEST(AttrInfo, StringWritesReplaceTheHeldText) {
    Held info(AttrType_String);
    EXPECT_TRUE(info->setDefaultString("first"));
    EXPECT_TRUE(info->setDefaultString("second"));  // the first text is released (ASan)
    String text;
    EXPECT_TRUE(info->defaultAsString(text));
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(info->setDefaultReal(1.0));
    EXPECT_TRUE(info->defaultAsString(text));
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(info->setMinString(""));
    EXPECT_TRUE(info->minAsString(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(AttrInfo, AcceptsChecksNodeTypeNamesIgnoringCase) {
    Held any(AttrType_Node);
    EXPECT_TRUE(any->accepts(String("mesh")));
    EXPECT_TRUE(any->accepts(static_cast<INode*>(nullptr)));

    Held textures(AttrType_Node);
    StringVector list{"texture"};
    EXPECT_TRUE(textures->setAccepted(list));
    list.push_back("mesh");  // the description keeps its own copy
    EXPECT_TRUE(textures->accepts(String("TEXTURE")));
    EXPECT_FALSE(textures->accepts(String("mesh")));
    EXPECT_FALSE(textures->accepts(static_cast<INode*>(nullptr)));

    // accepted() is the stored list itself.
    textures->accepted().push_back("light");
    EXPECT_TRUE(textures->accepts(String("Light")));
}

TEST(AttrInfo, TextsWithoutALanguageAreEnglish) {
    Held info(AttrType_Real);
    EXPECT_TRUE(info->setLabel("Radius", ""));
    EXPECT_EQ(info->label("en"), "Radius");
    EXPECT_TRUE(info->setLabel("Size", "AUTO"));
    EXPECT_EQ(info->label("en"), "Size");
    EXPECT_TRUE(info->setLabel("Größe", "de"));
    EXPECT_EQ(info->label("de"), "Größe");
    // Falls back to English for a language without a text, and for "auto" itself.
    EXPECT_EQ(info->label("fr"), "Size");
    EXPECT_EQ(info->label("auto"), "Size");

    EXPECT_TRUE(info->setHelp("how big", "Auto"));
    EXPECT_EQ(info->help("en"), "how big");
    EXPECT_EQ(info->help(""), "how big");

    // Description labels are returned as stored.
    EXPECT_TRUE(info->setLabel("colorMode", "en"));
    EXPECT_EQ(info->label("en"), "colorMode");
}

TEST(AttrInfo, SettingsAreStored) {
    Held info(AttrType_Real);
    EXPECT_TRUE(info->setPrecision(6));
    EXPECT_TRUE(info->setStep(0.25));
    EXPECT_TRUE(info->setRealtime(false));
    EXPECT_TRUE(info->setUnits("cm"));
    EXPECT_EQ(info->precision(), 6u);
    EXPECT_EQ(info->step(), 0.25);
    EXPECT_FALSE(info->realtime());
    EXPECT_EQ(info->units(), "cm");
}

// ---- enum items ----

TEST(AttrInfo, StringItemsTakeTheirIndexAsNumbers) {
    Held info(AttrType_String);
    IEnumItem* first = info->addEnumItem(String("linear"), "", "", "");
    IEnumItem* second = info->addEnumItem(String("cubic"), "Smooth", "bends", "auto");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(info->isEnum());
    EXPECT_EQ(info->enumItemCount(), 2u);
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(second->index(), 1);
    EXPECT_EQ(second->intValue(), 1);
    EXPECT_EQ(second->realValue(), 1.0);
    EXPECT_EQ(first->label("en"), "Linear");  // its value stands in for the empty label
    EXPECT_EQ(second->label("en"), "Smooth");
    EXPECT_EQ(second->help("en"), "bends");
    EXPECT_TRUE(first->help("en").isEmpty());
    EXPECT_EQ(info->enumItem(1), second);
    EXPECT_EQ(info->enumItem(2), nullptr);
    EXPECT_EQ(info->findEnumItem(String("CUBIC")), second);
    EXPECT_EQ(info->findEnumItem(String("cub")), nullptr);
}

TEST(AttrInfo, NumericItemsAndTheirLookups) {
    Held info(AttrType_Real);
    IEnumItem* half = info->addEnumItem(0.5, "half", "", "en");
    IEnumItem* negative = info->addEnumItem(-3.7, "", "", "en");
    IEnumItem* five = info->addEnumItem(qm::int64(5), "", "", "en");

    EXPECT_EQ(half->intValue(), 0);
    EXPECT_EQ(half->strValue(), "0.5");
    EXPECT_EQ(negative->intValue(), -3);  // truncated toward zero
    EXPECT_EQ(negative->strValue(), "-3.7");
    EXPECT_EQ(five->realValue(), 5.0);
    EXPECT_EQ(five->strValue(), "5");

    EXPECT_EQ(info->findEnumItem(0.5 + 1e-13), half);
    EXPECT_EQ(info->findEnumItem(0.5 + 1e-11), nullptr);
    EXPECT_EQ(info->findEnumItem(std::nan("")), half);  // nothing is "apart" from a NaN
    EXPECT_EQ(info->findEnumItem(qm::int64(-3)), negative);
    EXPECT_EQ(info->findEnumItem(qm::int64(5)), five);
    EXPECT_EQ(info->findEnumItem(qm::int64(4)), nullptr);
    EXPECT_EQ(info->findEnumItem(String("5")), five);

    Held empty(AttrType_Real);
    EXPECT_EQ(empty->findEnumItem(std::nan("")), nullptr);
}

// Reals beyond the integer range, and NaN, give defined integer values (no UBSan report).
TEST(AttrInfo, RealItemsOutsideTheIntegerRangeSaturate) {
    struct Case {
        double value;
        qm::int64 intValue;
    } cases[] = {
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), INT64_MAX},
        {-std::numeric_limits<double>::infinity(), INT64_MIN},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {-0.99, 0},
        {9.99, 9},
    };
    Held info(AttrType_Real);
    for (const Case& c : cases)
        EXPECT_EQ(info->addEnumItem(c.value, "", "", "")->intValue(), c.intValue) << c.value;
}

TEST(AttrInfo, ClearingEnumItemsEmptiesTheList) {
    Held info(AttrType_Int);
    info->addEnumItem(qm::int64(1), "", "", "");
    info->addEnumItem(qm::int64(2), "", "", "");
    info->clearEnumItems();
    EXPECT_FALSE(info->isEnum());
    EXPECT_EQ(info->findEnumItem(qm::int64(1)), nullptr);
    EXPECT_EQ(info->addEnumItem(qm::int64(3), "", "", "")->index(), 0);
}

// A list given for later: how often it was asked for its texts.
std::atomic<int> listedTimes{0};

void listTwoTexts(StringVector* texts) {
    ++listedTimes;
    texts->push_back("linear");
    texts->push_back("sRGB");
}

// Added now, the list is asked at once; added for first use, it is asked once, when the first
// item is read; its items come after those there were, and one added later follows them; a
// list cleared before any read is never asked.
TEST(AttrInfo, ItemsListedOnFirstUseAreAskedForOnce) {
    listedTimes = 0;
    Held now(AttrType_String);
    now->addEnumItems(listTwoTexts);
    EXPECT_EQ(listedTimes, 1);
    EXPECT_EQ(now->enumItemCount(), 2u);
    listedTimes = 0;

    Held info(AttrType_String);
    info->addEnumItem(String("Auto"), "", "", "");
    info->addEnumItemsOnFirstUse(listTwoTexts);
    EXPECT_EQ(listedTimes, 0);
    EXPECT_TRUE(info->isEnum());
    EXPECT_EQ(listedTimes, 1);
    EXPECT_EQ(info->enumItemCount(), 3u);
    ASSERT_NE(info->findEnumItem(String("SRGB")), nullptr);
    EXPECT_EQ(info->findEnumItem(String("SRGB"))->index(), 2);
    EXPECT_EQ(info->enumItem(1)->strValue(), "linear");
    EXPECT_EQ(info->addEnumItem(String("raw"), "", "", "")->index(), 3);
    EXPECT_EQ(listedTimes, 1);

    Held added(AttrType_String);
    added->addEnumItemsOnFirstUse(listTwoTexts);
    EXPECT_EQ(added->addEnumItem(String("raw"), "", "", "")->index(), 2);
    EXPECT_EQ(listedTimes, 2);

    Held cleared(AttrType_String);
    cleared->addEnumItemsOnFirstUse(listTwoTexts);
    cleared->clearEnumItems();
    EXPECT_FALSE(cleared->isEnum());
    EXPECT_EQ(listedTimes, 2);
}

// Definitions are shared by scenes on every thread: the first readers of a pending list, all at
// once, see every item, and the list is asked once.
TEST(AttrInfoConcurrency, ThreadsReadingAPendingListSeeItOnce) {
    listedTimes = 0;
    Held info(AttrType_String);
    info->addEnumItemsOnFirstUse(listTwoTexts);
    AttrInfo* shared = info.handle.impl();
    std::atomic<int> complete{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&] {
            if (shared->enumItemCount() == 2 && shared->enumItem(1) &&
                shared->findEnumItem(String("linear")))
                ++complete;
        });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(complete, 8);
    EXPECT_EQ(listedTimes, 1);
}

}  // namespace

namespace {

// What a copy must carry over, as one text: texts, bounds, display settings, items, accepted.
std::string contentsOf(const AttrInfo& info) {
    String text, low, high;
    info.defaultAsString(text);
    info.minAsString(low);
    info.maxAsString(high);
    std::string items;
    for (uint64_t i = 0; i < info.enumItemCount(); ++i)
        items += std::string(info.enumItem(i)->label("en").buf()) + ",";
    return std::string(text.buf()) + "|" + low.buf() + "|" + high.buf() + "|" +
           info.label("en").buf() + "|" + info.help("fr").buf() + "|" + info.units().buf() + "|" +
           std::to_string(info.precision()) + "|" + std::to_string(info.step()) + "|" +
           std::to_string(info.realtime()) + "|" + items + "|" +
           std::to_string(info.accepted().size());
}

TEST(AttrInfoCopyOnWrite, ASharedDescriptionIsCopiedForTheWriterOnly) {
    auto* original = new AttrInfo(AttrType_String);
    original->setDefaultString("text");
    original->setMinString("a");
    original->setMaxString("z");
    original->setLabel("Label", "en");
    original->setHelp("Aide", "fr");
    original->setUnits("cm");
    original->setPrecision(5);
    original->setStep(0.5);
    original->setRealtime(false);
    original->addEnumItem(String("one"), "One", "", "en");
    original->setAccepted(StringVector{"mesh"});
    const std::string before = contentsOf(*original);

    // Two holders of one description, each with its reference.
    qm::vessa_sdk::interfaces::IAttrInfo* mine = original;
    qm::vessa_sdk::interfaces::IAttrInfo* theirs = original;
    original->incRef();
    original->incRef();
    AttrInfo* own = AttrInfo::detachIfShared(mine);
    ASSERT_NE(own, original);
    EXPECT_EQ(static_cast<qm::vessa_sdk::interfaces::IAttrInfo*>(own), mine);
    EXPECT_EQ(own->refCount(), 1);
    EXPECT_EQ(original->refCount(), 1);
    EXPECT_EQ(contentsOf(*own), before);

    own->setDefaultString("changed");
    own->setMaxString("y");
    own->setLabel("Mine", "en");
    static_cast<qm::vessa_sdk::impl::EnumItem*>(own->enumItem(0))->labels().set("en", "Uno");
    own->addEnumItem(String("two"), "Two", "", "en");
    own->accepted().push_back("camera");
    EXPECT_EQ(contentsOf(*original), before);
    EXPECT_NE(contentsOf(*own), before);

    // The last holder changes in place.
    EXPECT_EQ(AttrInfo::detachIfShared(theirs), original);
    qm::vessa_sdk::interfaces::IAttrInfo* none = nullptr;
    EXPECT_EQ(AttrInfo::detachIfShared(none), nullptr);
    own->decRef();
    original->decRef();
}

// A matrix default lives in a block of its own: the writer's copy frees or changes only its own.
TEST(AttrInfoCopyOnWrite, AMatrixDefaultIsCopiedWithItsComponents) {
    auto* original = new AttrInfo(AttrType_Mat4);
    const math::Mat4 shifted(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    ASSERT_TRUE(original->setDefaultMat4(shifted));
    qm::vessa_sdk::interfaces::IAttrInfo* mine = original;
    original->incRef();
    original->incRef();
    AttrInfo* own = AttrInfo::detachIfShared(mine);
    ASSERT_NE(own, original);
    ASSERT_TRUE(own->setDefaultMat4(math::Mat4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1)));
    own->decRef();
    math::Mat4 kept;
    ASSERT_TRUE(original->defaultAsMat4(kept));
    EXPECT_EQ(kept, shifted);
    original->decRef();
}

}  // namespace

namespace {

// A list to be read on first use stays unread through the copy a writer takes; each side then
// reads it once, after the items each already had, and the copy's own additions follow.
TEST(AttrInfoCopyOnWrite, APendingListIsCopiedUnread) {
    listedTimes = 0;
    auto* original = new AttrInfo(AttrType_String);
    original->addEnumItem(String("Auto"), "", "", "");
    original->addEnumItemsOnFirstUse(listTwoTexts);
    qm::vessa_sdk::interfaces::IAttrInfo* mine = original;
    original->incRef();
    original->incRef();
    AttrInfo* own = AttrInfo::detachIfShared(mine);
    ASSERT_NE(own, original);
    EXPECT_EQ(listedTimes, 0);

    ASSERT_EQ(own->enumItemCount(), 3u);
    EXPECT_EQ(listedTimes, 1);
    EXPECT_EQ(own->enumItem(0)->strValue(), "Auto");
    EXPECT_EQ(own->enumItem(2)->strValue(), "sRGB");
    EXPECT_EQ(own->addEnumItem(String("raw"), "", "", "")->index(), 3);
    EXPECT_EQ(listedTimes, 1);

    EXPECT_EQ(original->enumItemCount(), 3u);
    EXPECT_EQ(listedTimes, 2);
    EXPECT_EQ(original->findEnumItem(String("raw")), nullptr);
    own->decRef();
    original->decRef();
}

// Every new value of a kind shares one blank description, the one a fresh description of that
// kind with the value stored as its default would be; it stays blank whatever a writer does to
// the copy it takes.
TEST(AttrInfoBlank, EachKindSharesOneThatWritersNeverChange) {
    for (int32_t k = 0; k < qm::vessa_sdk::kAttrTypeCount; ++k) {
        const auto kind = AttrType(k);
        SCOPED_TRACE(attrTypeName(kind));
        qm::vessa_sdk::interfaces::IAttrInfo* made = nullptr;
        AttrInfo::storeDefault(made, qm::vessa_sdk::impl::Value(kind));
        qm::vessa_sdk::interfaces::IAttrInfo* blank = AttrInfo::blank(kind);
        ASSERT_EQ(blank == nullptr, made == nullptr);
        if (!blank) continue;
        EXPECT_EQ(AttrInfo::blank(kind), blank);
        const std::string fresh = contentsOf(*static_cast<AttrInfo*>(made));
        EXPECT_EQ(contentsOf(*static_cast<AttrInfo*>(blank)), fresh);
        EXPECT_EQ(blank->type(), kind);

        qm::vessa_sdk::interfaces::IAttrInfo* slot = blank;
        blank->incRef();
        AttrInfo* own = AttrInfo::own(slot, kind);
        ASSERT_NE(static_cast<qm::vessa_sdk::interfaces::IAttrInfo*>(own), blank);
        own->setLabel("Changed", "en");
        own->setPrecision(7);
        own->setAccepted(StringVector{"mesh"});
        own->setDefaultString("1");
        EXPECT_EQ(contentsOf(*static_cast<AttrInfo*>(blank)), fresh);
        own->decRef();
        made->decRef();
    }
    EXPECT_EQ(AttrInfo::blank(AttrType(-1)), nullptr);
    EXPECT_EQ(AttrInfo::blank(AttrType(qm::vessa_sdk::kAttrTypeCount)), nullptr);
}

}  // namespace

namespace {

using qm::vessa_sdk::impl::EnumItem;
using qm::vessa_sdk::interfaces::IAttrInfo;

// A description whose end shows: the test keeps a second reference to the enum item it holds,
// so the item's count drops to 1 exactly when the description is freed.
struct Watched {
    Watched() : info(new AttrInfo(AttrType_Int)) {
        item = static_cast<EnumItem*>(info->addEnumItem(qm::int64(1), "One", "", "en"));
        item->incRef();
    }
    bool freed() const { return item->refCount() == 1; }
    AttrInfo* info;
    EnumItem* item;
};

// Lifelong descriptions are never freed: kept here, they stay reachable for the leak check.
AttrInfo* lifelongDescription() {
    static auto* const watched = [] {
        auto* made = new Watched;
        made->info->incRef();  // its owner's reference, taken before it became lifelong
        made->info->makeLifelong();
        return made;
    }();
    return watched->info;
}

// Copies and releases leave a lifelong description alone, more releases than copies included
// (a holder that counted before it became lifelong); a writer holding it alone still takes a
// copy of its own, which counts, and leaves the lifelong one as it was.
TEST(AttrInfoLifelong, HoldersNeverFreeItAndAWriterTakesACountedCopy) {
    AttrInfo* lifelong = lifelongDescription();
    ASSERT_TRUE(lifelong->isLifelong());
    const qm::int32 count = lifelong->refCount();
    {
        RefersTo<AttrInfo> first(lifelong);
        RefersTo<AttrInfo> second(first);
        EXPECT_EQ(lifelong->refCount(), count);
    }
    for (int i = 0; i < 3; ++i) lifelong->decRef();
    EXPECT_EQ(lifelong->refCount(), count);
    lifelong->makeLifelong();
    EXPECT_TRUE(lifelong->isLifelong());

    const std::string before = contentsOf(*lifelong);
    IAttrInfo* slot = lifelong;
    AttrInfo* own = AttrInfo::own(slot, AttrType_Int);
    ASSERT_NE(own, lifelong);
    EXPECT_EQ(slot, static_cast<IAttrInfo*>(own));
    EXPECT_FALSE(own->isLifelong());
    EXPECT_EQ(own->refCount(), 1);
    EXPECT_EQ(contentsOf(*own), before);
    ASSERT_TRUE(own->setDefaultInt(7));
    own->setLabel("Mine", "en");
    EXPECT_EQ(contentsOf(*lifelong), before);
    // The copy is its holder's alone: a second write changes it in place.
    EXPECT_EQ(AttrInfo::detachIfShared(slot), own);
    own->decRef();
    EXPECT_EQ(lifelong->refCount(), count);
}

// A description that is not lifelong keeps its count exact: freed by its last release, not
// before.
TEST(AttrInfoLifelong, ACountedOneIsFreedByItsLastRelease) {
    Watched watched;
    {
        RefersTo<AttrInfo> first(watched.info);
        {
            RefersTo<AttrInfo> second(first);
            RefersTo<AttrInfo> third(watched.info);
            EXPECT_EQ(watched.info->refCount(), 3);
        }
        EXPECT_EQ(watched.info->refCount(), 1);
        EXPECT_FALSE(watched.freed());
    }
    EXPECT_TRUE(watched.freed());
    watched.item->decRef();
}

// The blank descriptions are lifelong: every new input of every scene holds one.
TEST(AttrInfoLifelong, TheBlankDescriptionsAreLifelong) {
    for (qm::int32 k = 0; k < qm::vessa_sdk::kAttrTypeCount; ++k) {
        if (IAttrInfo* blank = AttrInfo::blank(AttrType(k))) {
            EXPECT_TRUE(static_cast<AttrInfo*>(blank)->isLifelong()) << k;
        }
    }
}

// Threads copy, release and write-copy a lifelong description, a counted one, and one made
// lifelong while they copy it (its maker holds a reference meanwhile): the counted one ends at
// its holder's count and is freed by that release, the others are never freed.
TEST(AttrInfoLifelongConcurrency, CopiesReleasesAndWritersRaceOnLifelongAndCountedOnes) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    AttrInfo* lifelong = lifelongDescription();
    const qm::int32 lifelongCount = lifelong->refCount();
    Watched counted;
    counted.info->incRef();
    static auto* const turning = new Watched;
    turning->info->incRef();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                RefersTo<AttrInfo> a(lifelong), b(counted.info), c(turning->info);
                RefersTo<AttrInfo> copies[] = {a, b, c};
                if (i % 64 == 0) {
                    IAttrInfo* slot = lifelong;
                    lifelong->incRef();
                    AttrInfo* own = AttrInfo::own(slot, AttrType_Int);
                    own->setDefaultInt(i);
                    own->decRef();
                }
            }
        });
    go.store(true);
    turning->info->makeLifelong();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(lifelong->refCount(), lifelongCount);
    EXPECT_EQ(counted.info->refCount(), 1);
    EXPECT_FALSE(counted.freed());
    counted.info->decRef();
    EXPECT_TRUE(counted.freed());
    counted.item->decRef();
    EXPECT_TRUE(turning->info->isLifelong());
    EXPECT_FALSE(turning->freed());
}

}  // namespace
