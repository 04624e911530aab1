// A fixed-size ring of N items, the host's bounded queues: push refuses an
// item when full, nothing is ever allocated.
#pragma once

namespace host {

template <typename T, int N>
struct Ring {
  T item[N];
  int head = 0, count = 0;
  bool push(const T &t) {
    if (count == N) return false;
    item[(head + count++) % N] = t;
    return true;
  }
  // Puts t before every item queued, to be popped next.
  bool push_front(const T &t) {
    if (count == N) return false;
    head = (head + N - 1) % N;
    item[head] = t;
    ++count;
    return true;
  }
  bool pop(T *t) {
    if (count == 0) return false;
    *t = item[head];
    head = (head + 1) % N;
    --count;
    return true;
  }
  T &at(int i) { return item[(head + i) % N]; }
  T &back() { return at(count - 1); }
  void clear() { head = count = 0; }
};

}  // namespace host
