#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace vorn;

namespace {

class GroupIdentifier : public Coding {
public:
    VORN_CODABLE(GroupIdentifier)
    GroupIdentifier(std::string organization, std::int64_t group) : organization(std::move(organization)), group(group) {}
    static std::shared_ptr<GroupIdentifier> makeWithCoder(KeyedUnarchiver& coder) {
        auto organization = coder.decodeString("organization");
        auto group = coder.decodeInteger("group");
        if (!organization || !group) return nullptr;  // both are required
        return std::make_shared<GroupIdentifier>(*organization, *group);
    }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeString("organization", organization);
        coder.encodeInteger("group", group);
    }
    std::string organization;
    std::int64_t group;
};

class Person : public Coding {
public:
    VORN_CODABLE(Person)
    Person() = default;
    explicit Person(KeyedUnarchiver& coder)
        : name(coder.decodeString("name")), age(coder.decodeInteger("age").value_or(0)),
          photo(coder.decodeData("photo").value_or(Data{})), born(coder.decodeDate("born")),
          active(coder.decodeBool("active").value_or(false)), score(coder.decodeDouble("score").value_or(0)),
          group(coder.decodeObject<GroupIdentifier>("group")), info(coder.decodeDictionary("info").value_or(Dictionary{})),
          tags(coder.decodeArray("tags").value_or(Array{})) {}
    void encodeWithCoder(KeyedArchiver& coder) const override {
        if (name) coder.encodeString("name", *name);
        coder.encodeInteger("age", age);
        coder.encodeData("photo", photo);
        if (born) coder.encodeDate("born", *born);
        coder.encodeBool("active", active);
        coder.encodeDouble("score", score);
        coder.encodeObject("group", group);
        coder.encodeValue("info", info);
        coder.encodeValue("tags", tags);
    }
    std::optional<std::string> name;
    std::int64_t age = 0;
    Data photo;
    std::optional<Date> born;
    bool active = false;
    double score = 0;
    std::shared_ptr<GroupIdentifier> group;
    Dictionary info;
    Array tags;
};

class Student : public Person {
public:
    VORN_CODABLE(Student)
    Student() = default;
    explicit Student(KeyedUnarchiver& coder) : Person(coder), studentNumber(coder.decodeString("studentNumber").value_or("")) {}
    void encodeWithCoder(KeyedArchiver& coder) const override {
        Person::encodeWithCoder(coder);
        coder.encodeString("studentNumber", studentNumber);
    }
    std::string studentNumber;
};

class Course : public Coding {
public:
    VORN_CODABLE(Course)
    Course() = default;
    explicit Course(KeyedUnarchiver& coder)
        : title(coder.decodeString("title").value_or("")), leader(coder.decodeObject<Person>("leader")),
          members(coder.decodeObjects<Person>("members").value_or(std::vector<std::shared_ptr<Person>>{})),
          teachers(coder.decodeObjectDictionary<Person>("teachers").value_or(std::map<std::string, std::shared_ptr<Person>>{})) {}
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeString("title", title);
        coder.encodeObject("leader", leader);
        coder.encodeObjects("members", members);
        coder.encodeObjectDictionary("teachers", teachers);
    }
    std::string title;
    std::shared_ptr<Person> leader;
    std::vector<std::shared_ptr<Person>> members;
    std::map<std::string, std::shared_ptr<Person>> teachers;
};

// A class no test side registers.
class Intruder : public Coding {
public:
    VORN_CODABLE(Intruder)
    Intruder() = default;
    explicit Intruder(KeyedUnarchiver&) {}
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeString("payload", "x"); }
};

class Chain : public Coding {
public:
    VORN_CODABLE(Chain)
    Chain() = default;
    explicit Chain(KeyedUnarchiver& coder) : next(coder.decodeObject<Chain>("next")) {}
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeObject("next", next); }
    std::shared_ptr<Chain> next;
};

std::shared_ptr<Person> samplePerson(std::string name) {
    auto p = std::make_shared<Person>();
    p->name = std::move(name);
    p->age = -42;
    p->photo = Data{1, 2, 3};
    p->born = Date(12345.5);
    p->active = true;
    p->score = 0.25;
    p->group = std::make_shared<GroupIdentifier>("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", 7);
    p->info = Dictionary{{"Nested", Dictionary{{"k", "v"}}}};
    p->tags = Array{"a", 1};
    return p;
}

void expectSamePerson(const Person& a, const Person& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.age, b.age);
    EXPECT_EQ(a.photo, b.photo);
    EXPECT_EQ(a.born, b.born);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.score, b.score);
    ASSERT_EQ(a.group != nullptr, b.group != nullptr);
    if (a.group) {
        EXPECT_EQ(a.group->organization, b.group->organization);
        EXPECT_EQ(a.group->group, b.group->group);
    }
    EXPECT_EQ(a.info, b.info);
    EXPECT_EQ(a.tags, b.tags);
}

Course sampleCourse() {
    Course course;
    course.title = "Chemistry";
    course.leader = samplePerson("Lead");
    course.members = {samplePerson("A"), samplePerson("B")};
    course.teachers = {{"T1", samplePerson("Teacher")}};
    return course;
}

// An archive whose root object has the given fields, bypassing the archiver.
Data archiveOf(Dictionary root) {
    return *PropertyList::encode(Dictionary{{"$archiver", "VornKeyedArchiver"}, {"$version", 1}, {"$top", std::move(root)}});
}

}  // namespace

TEST(KeyedArchiver, ObjectGraphWithEveryFieldKindRoundTrips) {
    Course course = sampleCourse();
    auto bytes = KeyedArchiver::archivedData(course);
    ASSERT_TRUE(bytes) << bytes.error().description();
    EXPECT_EQ(bytes, KeyedArchiver::archivedData(course));  // deterministic

    auto back = KeyedUnarchiver::unarchivedObject<Course>(*bytes);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ((*back)->title, "Chemistry");
    ASSERT_TRUE((*back)->leader);
    expectSamePerson(*(*back)->leader, *course.leader);
    ASSERT_EQ((*back)->members.size(), 2u);
    expectSamePerson(*(*back)->members[1], *course.members[1]);
    ASSERT_EQ((*back)->teachers.count("T1"), 1u);
    expectSamePerson(*(*back)->teachers.at("T1"), *course.teachers.at("T1"));
}

// Readers that walk an archive's contents (the remote request policy) take the
// value instead of the bytes: it must be exactly what the bytes decode to.
TEST(KeyedArchiver, ArchivedValueIsWhatTheArchivedBytesHold) {
    Course course = sampleCourse();
    auto bytes = KeyedArchiver::archivedData(course);
    auto value = KeyedArchiver::archivedValue(course);
    ASSERT_TRUE(bytes && value);
    auto decoded = PropertyList::decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(*decoded, *value);
}

TEST(KeyedUnarchiver, RootOfAClassNotGivenDecodesAsNoneAndNamesIt) {
    Data intruder = *KeyedArchiver::archivedData(Intruder());
    struct Case {
        const char* name;
        std::function<Expected<std::shared_ptr<Coding>>()> decode;
    } cases[] = {
        {"asked for another class",
         [&]() -> Expected<std::shared_ptr<Coding>> {
             auto r = KeyedUnarchiver::unarchivedObject<Person>(intruder);
             if (!r) return makeUnexpected(r.error());
             return std::shared_ptr<Coding>(*r);
         }},
        {"registry without it", [&] { return KeyedUnarchiver::unarchivedObject(intruder, CodingClasses().add<Person>().add<Course>()); }},
        {"empty registry", [&] { return KeyedUnarchiver::unarchivedObject(intruder, CodingClasses()); }},
    };
    for (const auto& c : cases) {
        auto result = c.decode();
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().is(kVornFoundationErrorDomain, kCoderReadCorruptError)) << c.name;
        EXPECT_EQ(result.error().userInfo.string(kCoderClassNameErrorKey), "Intruder") << c.name;
    }
    KeyedUnarchiver coder(intruder, CodingClasses().add<Person>());
    EXPECT_EQ(coder.decodeRootObject(), nullptr);
    EXPECT_EQ(coder.refusedClassName(), "Intruder");

    auto allowed = KeyedUnarchiver::unarchivedObject(intruder, CodingClasses().add<Intruder>());
    ASSERT_TRUE(allowed);
    EXPECT_EQ((*allowed)->className(), "Intruder");
}

TEST(KeyedUnarchiver, NestedObjectOfAClassNotGivenIsLeftOutAndNamed) {
    Data bytes = archiveOf(Dictionary{{"$class", "Course"},
                                      {"title", "T"},
                                      {"leader", Dictionary{{"$class", "Intruder"}, {"payload", "x"}}},
                                      {"members", Array{Dictionary{{"$class", "Person"}, {"name", "ok"}},
                                                        Dictionary{{"$class", "Intruder"}}}}});
    KeyedUnarchiver coder(bytes);
    auto course = coder.decodeRootObject<Course>();
    ASSERT_TRUE(course);
    EXPECT_EQ(course->title, "T");
    EXPECT_EQ(course->leader, nullptr);
    EXPECT_TRUE(course->members.empty());  // one bad element refuses the array
    EXPECT_EQ(coder.refusedClassName(), "Intruder");
    ASSERT_TRUE(coder.error());
}

TEST(KeyedUnarchiver, FieldOfTheWrongTypeDecodesAsNoneWithAnError) {
    const Dictionary good{{"$class", "Person"}, {"name", "N"}, {"age", 3}, {"born", Date(1.0)}, {"photo", Data{1}},
                          {"group", Dictionary{{"$class", "GroupIdentifier"}, {"organization", "O"}, {"group", 1}}}};
    struct Case {
        const char* key;
        Value wrong;
        std::function<bool(const Person&)> isNone;
    } cases[] = {
        {"name", 5, [](const Person& p) { return !p.name; }},
        {"age", "three", [](const Person& p) { return p.age == 0; }},
        {"born", 2.0, [](const Person& p) { return !p.born; }},
        {"photo", "bytes", [](const Person& p) { return p.photo.empty(); }},
        {"group", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:1", [](const Person& p) { return !p.group; }},
        {"group", Dictionary{{"organization", "O"}, {"group", 1}}, [](const Person& p) { return !p.group; }},
        {"group", Dictionary{{"$class", "GroupIdentifier"}, {"organization", 9}, {"group", 1}}, [](const Person& p) { return !p.group; }},
        {"group", Dictionary{{"$class", "Person"}, {"name", "not an identifier"}}, [](const Person& p) { return !p.group; }},
        {"info", Dictionary{{"$class", "Person"}}, [](const Person& p) { return p.info.empty(); }},
        {"tags", Dictionary{}, [](const Person& p) { return p.tags.empty(); }},
    };
    for (const auto& c : cases) {
        Dictionary fields = good;
        fields.set(c.key, c.wrong);
        KeyedUnarchiver coder(archiveOf(fields), CodingClasses().add<Person>());
        auto person = coder.decodeRootObject<Person>();
        ASSERT_TRUE(person) << c.key;
        EXPECT_TRUE(c.isNone(*person)) << c.key << " = " << c.wrong.description();
        EXPECT_TRUE(coder.error()) << c.key;
        if (std::string(c.key) != "name") {
            EXPECT_EQ(person->name, "N");
        }
    }
}

TEST(KeyedUnarchiver, SubclassDecodesWhereItsBaseIsAskedOnlyWhenGiven) {
    Student s;
    s.name = "S";
    s.studentNumber = "42";
    Data bytes = *KeyedArchiver::archivedData(s);
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject<Person>(bytes));
    auto asPerson = KeyedUnarchiver::unarchivedObject<Person>(bytes, CodingClasses().add<Student>());
    ASSERT_TRUE(asPerson);
    auto student = std::dynamic_pointer_cast<Student>(*asPerson);
    ASSERT_TRUE(student);
    EXPECT_EQ(student->studentNumber, "42");
    EXPECT_EQ(student->name, "S");
    // A given class that is not what the field asks for is refused.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject<Course>(bytes, CodingClasses().add<Student>()));
}

TEST(KeyedUnarchiver, MalformedArchivesAreErrors) {
    Data plistNotArchive = *PropertyList::encode(Dictionary{{"a", 1}});
    Data wrongVersion = *PropertyList::encode(Dictionary{{"$archiver", "VornKeyedArchiver"}, {"$version", 2}, {"$top", 1}});
    Data noTop = *PropertyList::encode(Dictionary{{"$archiver", "VornKeyedArchiver"}, {"$version", 1}});
    Data classNotString = archiveOf(Dictionary{{"$class", 5}});
    Data truncated = *KeyedArchiver::archivedData(*samplePerson("x"));
    truncated.resize(truncated.size() / 2);
    for (const Data& bytes : {Data{}, Data{'x'}, plistNotArchive, wrongVersion, noTop, classNotString, truncated}) {
        auto r = KeyedUnarchiver::unarchivedObject<Person>(bytes);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().domain, kVornFoundationErrorDomain);
    }
}

TEST(KeyedUnarchiver, NestingBeyondTheDepthLimitStopsThere) {
    Value inner = Dictionary{{"$class", "Chain"}};
    for (int i = 0; i < 30; ++i) inner = Dictionary{{"$class", "Chain"}, {"next", inner}};
    KeyedUnarchiver coder(archiveOf(*inner.asDictionary()), {}, {.maxObjectDepth = 10});
    auto chain = coder.decodeRootObject<Chain>();
    ASSERT_TRUE(chain);
    int depth = 1;
    for (auto c = chain; c->next; c = c->next) ++depth;
    EXPECT_EQ(depth, 10);
    EXPECT_TRUE(coder.error());

    auto cyclic = std::make_shared<Chain>();
    cyclic->next = cyclic;
    EXPECT_FALSE(KeyedArchiver::archivedData(*cyclic));
    cyclic->next.reset();
}

TEST(KeyedArchiver, PlainValueRootRoundTripsAndIsNotAnObject) {
    Data bytes = *KeyedArchiver::archivedDataWithValue(Date(800000000.25));
    EXPECT_EQ(KeyedUnarchiver::unarchivedValue(bytes), Value(Date(800000000.25)));
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject<Person>(bytes));
    EXPECT_FALSE(KeyedUnarchiver::unarchivedValue(*KeyedArchiver::archivedData(*samplePerson("p"))));
}

TEST(KeyedArchiver, ReservedKeysAndDictionariesThatLookLikeObjectsFailTheArchive) {
    class Bad : public Coding {
    public:
        explicit Bad(int kind) : kind(kind) {}
        std::string className() const override { return "Bad"; }
        void encodeWithCoder(KeyedArchiver& coder) const override {
            if (kind == 0) coder.encodeString("$class", "Person");
            if (kind == 1) coder.encodeValue("info", Dictionary{{"$class", "Person"}});
            if (kind == 2) coder.failWithError(Error("Test", 7));
        }
        int kind;
    };
    for (int kind : {0, 1, 2}) EXPECT_FALSE(KeyedArchiver::archivedData(Bad(kind))) << kind;
    auto refused = KeyedArchiver::archivedData(Bad(2));
    EXPECT_TRUE(refused.error().is("Test", 7));
}

// Copies of a class list share its table until one of them adds a class: what
// one adds never widens what the other lets in.
TEST(KeyedUnarchiver, ACopiedClassListAddsOnlyToItself) {
    const Data intruder = *KeyedArchiver::archivedData(Intruder());
    CodingClasses base;
    base.add<Person>();
    CodingClasses wider = base;
    wider.add<Intruder>();
    CodingClasses untouched = base;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(intruder, base));
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(intruder, untouched));
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(intruder, wider));
    base.add<Intruder>();
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(intruder, base));
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(intruder, untouched));
    EXPECT_FALSE(CodingClasses().contains("Person"));
    EXPECT_TRUE(untouched.contains("Person"));
}

// Binary archives are read where they lie, XML ones are decoded into values
// first: the same archive in both forms gives the same objects and errors.
TEST(KeyedUnarchiver, AnArchiveReadInPlaceDecodesAsItsDecodedForm) {
    auto person = [](std::string name) {
        auto p = samplePerson(std::move(name));
        p->born = Date(12345.0);  // XML keeps whole seconds
        return p;
    };
    Course course;
    course.title = "Chemistry";
    course.leader = person("Lead");
    course.members = {person("A"), person("B")};
    course.teachers = {{"T1", person("Teacher")}};
    Student student;
    student.name = "S";
    student.studentNumber = "42";
    auto topOf = [](const Data& archive) { return *PropertyList::decode(archive)->asDictionary()->find("$top"); };
    const Dictionary good{{"$class", "Person"}, {"name", "N"}, {"age", 3}, {"photo", Data{1}},
                          {"group", Dictionary{{"$class", "GroupIdentifier"}, {"organization", "O"}, {"group", 1}}}};
    auto with = [&](const char* key, Value v) {
        Dictionary d = good;
        d.set(key, std::move(v));
        return Value(std::move(d));
    };
    struct Case {
        const char* name;
        Value top;
    } cases[] = {
        {"a graph with every field kind", topOf(*KeyedArchiver::archivedData(course))},
        {"a student, a class given", topOf(*KeyedArchiver::archivedData(student))},
        {"name of the wrong type", with("name", 5)},
        {"data of the wrong type", with("photo", "bytes")},
        {"a refused nested class", with("group", Dictionary{{"$class", "Intruder"}})},
        {"an object that is not one", with("group", Dictionary{{"organization", "O"}})},
        {"a class name that is not text", with("group", Dictionary{{"$class", 5}})},
        {"a required field missing", with("group", Dictionary{{"$class", "GroupIdentifier"}, {"group", 1}})},
        {"a dictionary that is an object", with("info", Dictionary{{"$class", "Person"}})},
        {"a refused member", Dictionary{{"$class", "Course"}, {"members", Array{Dictionary{{"$class", "Intruder"}}}}}},
        {"members that are not an array", Dictionary{{"$class", "Course"}, {"members", "x"}}},
        {"a plain root", Value("text")},
        {"a refused root", Dictionary{{"$class", "Intruder"}}},
    };
    for (const auto& c : cases) {
        const Dictionary archive{{"$archiver", "VornKeyedArchiver"}, {"$version", 1}, {"$top", c.top}};
        const Data binary = *PropertyList::encode(archive), xml = *PropertyList::encode(archive, PropertyListFormat::XML);
        const auto classes = CodingClasses().add<Person>().add<Course>().add<Student>();
        KeyedUnarchiver inPlace(binary, classes);
        KeyedUnarchiver decoded(xml, classes);
        auto a = inPlace.decodeRootObject(), b = decoded.decodeRootObject();
        ASSERT_EQ(a != nullptr, b != nullptr) << c.name;
        if (a) {
            EXPECT_EQ(KeyedArchiver::archivedData(*a), KeyedArchiver::archivedData(*b)) << c.name;
        }
        EXPECT_EQ(inPlace.error().has_value(), decoded.error().has_value()) << c.name;
        if (inPlace.error()) {
            EXPECT_EQ(inPlace.error()->userInfo, decoded.error()->userInfo) << c.name;
        }
        EXPECT_EQ(inPlace.refusedClassName(), decoded.refusedClassName()) << c.name;
        EXPECT_EQ(KeyedUnarchiver(binary).decodeRootValue(), KeyedUnarchiver(xml).decodeRootValue()) << c.name;
    }
}

namespace {

// Data fields given as borrowed spans or as copies, by a switch: the archives
// must be the same bytes.
class Blobs : public Coding {
public:
    VORN_CODABLE(Blobs)
    Blobs() = default;
    explicit Blobs(KeyedUnarchiver&) {}
    void encodeWithCoder(KeyedArchiver& coder) const override {
        auto data = [&](std::string_view key, const Data& d, bool borrow) {
            if (borrow) coder.encodeData(key, std::span<const std::uint8_t>(d));
            else coder.encodeData(key, d);
        };
        for (std::size_t i = 0; i < blobs.size(); ++i) data("b" + std::to_string(i), blobs[i], borrow);
        // A key given again keeps its last value, whichever form each one took.
        data("again", blobs.front(), borrow);
        data("again", blobs.back(), !borrow);
        data("last", blobs.back(), !borrow);
        data("last", blobs.front(), borrow);
        coder.encodeInteger("after", 7);
        coder.encodeObject("child", child);
    }
    bool borrow = false;
    std::vector<Data> blobs;
    std::shared_ptr<Blobs> child;
};

}  // namespace

TEST(KeyedArchiver, BorrowedDataWritesTheBytesOfCopiedData) {
    auto blob = [](std::size_t size, std::uint8_t seed) {
        Data d(size);
        for (std::size_t i = 0; i < size; ++i) d[i] = static_cast<std::uint8_t>(seed + i * 31 + i / 257);
        return d;
    };
    auto graph = [&](bool borrow) {
        auto root = std::make_shared<Blobs>();
        root->borrow = borrow;
        // Empty, small, around the writer's bulk size, large, and equal bytes twice.
        root->blobs = {blob(0, 1), blob(3, 2), blob(4095, 3), blob(4096, 4), blob(70000, 5), blob(70000, 5)};
        root->child = std::make_shared<Blobs>();
        root->child->borrow = borrow;
        root->child->blobs = {blob(200000, 6), blob(14, 7)};
        root->child->child = std::make_shared<Blobs>();
        root->child->child->borrow = !borrow;  // both forms in one archive
        root->child->child->blobs = {blob(5000, 8)};
        return root;
    };
    auto copied = KeyedArchiver::archivedData(*graph(false));
    auto borrowed = KeyedArchiver::archivedData(*graph(true));
    ASSERT_TRUE(copied && borrowed);
    EXPECT_EQ(*borrowed, *copied);
    auto copiedValue = KeyedArchiver::archivedValue(*graph(false));
    auto borrowedValue = KeyedArchiver::archivedValue(*graph(true));
    ASSERT_TRUE(copiedValue && borrowedValue);
    EXPECT_EQ(*borrowedValue, *copiedValue);
    EXPECT_EQ(PropertyList::encode(*borrowedValue), *copied);  // the value form holds the bytes themselves
    // Outside an object there is nowhere to put it, as with a copy.
    EXPECT_TRUE(KeyedArchiver::archivedDataWithValue(Value(Data{1, 2})));
}

namespace {

// An object whose encodeWithCoder is given: keys around "$class" in sort
// order, keys given twice with other kinds, and archives made inside another's.
class Scripted : public Coding {
public:
    VORN_CODABLE(Scripted)
    explicit Scripted(std::function<void(KeyedArchiver&)> encode) : encode_(std::move(encode)) {}
    void encodeWithCoder(KeyedArchiver& coder) const override { encode_(coder); }

private:
    std::function<void(KeyedArchiver&)> encode_;
};

std::vector<std::shared_ptr<Person>> manyPeople(int n) {
    std::vector<std::shared_ptr<Person>> people;
    for (int i = 0; i < n; ++i) people.push_back(samplePerson("P" + std::to_string(i % 7)));
    return people;
}

}  // namespace

// Archives are written in one walk from the objects' fields; their bytes are
// those of the archive's dictionary written by the property-list encoder.
TEST(KeyedArchiver, ArchivesGiveTheBytesOfTheirDictionary) {
    const Course course = sampleCourse();
    Course crowded = sampleCourse();
    crowded.members = manyPeople(40);  // more than 256 objects: two-byte references
    crowded.teachers = {{"\u00e9cole", samplePerson("\u00c9mile \U0001F44B")}, {"", samplePerson("")}, {"same", nullptr}};
    const Scripted keys([](KeyedArchiver& c) {
        c.encodeString(" space", "before $class");
        c.encodeString("#hash", "before $class too");
        c.encodeString("zed", "same");
        c.encodeString("same", "same");
        c.encodeInteger("twice", 1);
        c.encodeObject("twice", samplePerson("given again"));  // the last of equal keys counts
        c.encodeObject("twiceObject", samplePerson("first"));
        c.encodeDouble("twiceObject", 2.5);
        c.encodeObjects("empty", std::vector<std::shared_ptr<Person>>{});
        c.encodeObjectDictionary("none", std::map<std::string, std::shared_ptr<Person>>{});
        c.encodeValue("plain", Dictionary{{"$notClass", 1}, {"list", Array{"same", Data{1}}}});
        // An archive made while this one encodes.
        c.encodeData("inner", *KeyedArchiver::archivedData(sampleCourse()));
    });
    const auto solo = samplePerson("solo");
    const Coding* rows[] = {&course, &crowded, &keys, solo.get()};
    for (const Coding* root : rows) {
        auto bytes = KeyedArchiver::archivedData(*root);
        auto value = KeyedArchiver::archivedValue(*root);
        ASSERT_TRUE(bytes && value) << root->className();
        EXPECT_EQ(*bytes, *PropertyList::encode(*value)) << root->className();
        EXPECT_EQ(*PropertyList::decode(*bytes), *value) << root->className();
    }
    // Of a key given twice, the last one's value is written.
    auto top = *PropertyList::decode(*KeyedArchiver::archivedData(keys))->asDictionary()->dictionary("$top");
    EXPECT_EQ(*top.find("twiceObject"), Value(2.5));
    EXPECT_EQ(top.dictionary("twice")->string("name"), "given again");
    EXPECT_EQ(top.string("$class"), "Scripted");
    const Value plain = Dictionary{{"a", Array{1, "a", Date(3.0)}}, {"b", Data(5000, 7)}};
    EXPECT_EQ(*KeyedArchiver::archivedDataWithValue(plain),
              *PropertyList::encode(Dictionary{{"$archiver", "VornKeyedArchiver"}, {"$top", plain}, {"$version", 1}}));
    // A failure inside a nested object fails the whole archive, and the next archive starts clean.
    const Scripted failing([](KeyedArchiver& c) {
        c.encodeString("ok", "x");
        const Scripted child([](KeyedArchiver& inner) { inner.encodeString("$bad", "x"); });
        c.encodeObject("child", &child);
    });
    EXPECT_FALSE(KeyedArchiver::archivedData(failing));
    EXPECT_EQ(KeyedArchiver::archivedData(course), KeyedArchiver::archivedData(course));
}
