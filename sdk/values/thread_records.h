#pragma once

#include <mutex>
#include <new>

namespace qm::vessa_sdk::impl {

// One record of type `Record` for each thread that asks for one, listed while the thread runs:
// for state a thread changes alone, without locked instructions, that others read across all
// threads (a thread's kept blocks, its counts). When the thread ends, `Record::depart()` settles
// the record under the list's lock, so that forEach never sees it half gone, and the record is
// freed; from then on the thread gets no record (what it does afterwards goes to the shared
// state directly). `Record` is default-constructible.
template <class Record>
class ThreadRecords {
public:
    // The calling thread's record, null before its arrive().
    static Record* ofThisThread() { return t_record; }
    // Makes the calling thread's record; null once the thread is ending, or without memory.
    static Record* arrive();
    // Calls `visit(const Record&)` on every thread's record, and then `after()`, under the
    // list's lock: no thread settles its record in between.
    template <class Visit, class After>
    static void forEach(Visit visit, After after);
    template <class Visit>
    static void forEach(Visit visit) {
        forEach(visit, [] {});
    }

private:
    struct Listed {
        Record record;
        Listed* next = nullptr;
        Listed* previous = nullptr;
    };
    struct List {
        std::mutex lock;
        Listed* first = nullptr;
    };
    // Settles the thread's record when it ends; made on the thread's first record.
    struct Departure {
        ~Departure() { leave(); }
        bool due = false;
    };

    static List& list() {
        static auto* list = new List();  // never destroyed: threads may end while the process exits
        return *list;
    }
    static void leave() noexcept;

    static constinit thread_local Record* t_record;
    static constinit thread_local Listed* t_listed;
    static constinit thread_local bool t_left;
    static thread_local Departure t_departure;
};

template <class Record>
constinit thread_local Record* ThreadRecords<Record>::t_record = nullptr;
template <class Record>
constinit thread_local typename ThreadRecords<Record>::Listed* ThreadRecords<Record>::t_listed =
    nullptr;
template <class Record>
constinit thread_local bool ThreadRecords<Record>::t_left = false;
template <class Record>
thread_local typename ThreadRecords<Record>::Departure ThreadRecords<Record>::t_departure;

template <class Record>
Record* ThreadRecords<Record>::arrive() {
    if (t_left) return nullptr;
    auto* listed = new (std::nothrow) Listed();
    if (!listed) return nullptr;
    List& all = list();
    {
        std::lock_guard lock(all.lock);
        listed->next = all.first;
        if (all.first) all.first->previous = listed;
        all.first = listed;
    }
    t_departure.due = true;
    t_listed = listed;
    t_record = &listed->record;
    return t_record;
}

template <class Record>
void ThreadRecords<Record>::leave() noexcept {
    t_left = true;
    Listed* listed = t_listed;
    t_record = nullptr;
    t_listed = nullptr;
    if (!listed) return;
    List& all = list();
    {
        std::lock_guard lock(all.lock);
        listed->record.depart();
        (listed->previous ? listed->previous->next : all.first) = listed->next;
        if (listed->next) listed->next->previous = listed->previous;
    }
    delete listed;
}

template <class Record>
template <class Visit, class After>
void ThreadRecords<Record>::forEach(Visit visit, After after) {
    List& all = list();
    std::lock_guard lock(all.lock);
    for (const Listed* listed = all.first; listed; listed = listed->next) visit(listed->record);
    after();
}

}  // namespace qm::vessa_sdk::impl
