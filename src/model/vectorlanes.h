// Vectors of W doubles for the lanes of the search and of the routing,
// each routine compiled for its instruction set: 8 fill an AVX-512
// register, 4 an AVX2 one, 2 an SSE2 one. M is the mask a comparison of
// two T gives.
#pragma once

template <int W> struct TVectorOf;
template <> struct TVectorOf<2> {
  typedef double T __attribute__((vector_size(2 * sizeof(double))));
  typedef long long M __attribute__((vector_size(2 * sizeof(double))));
};
template <> struct TVectorOf<4> {
  typedef double T __attribute__((vector_size(4 * sizeof(double))));
  typedef long long M __attribute__((vector_size(4 * sizeof(double))));
};
template <> struct TVectorOf<8> {
  typedef double T __attribute__((vector_size(8 * sizeof(double))));
  typedef long long M __attribute__((vector_size(8 * sizeof(double))));
};

// Every element of v x (by reference: a vector returned by value would
// depend on the caller's instruction set for its passing).
template <typename V>
[[gnu::always_inline]] inline void Broadcast(V& v, double x) {
  for (int i = 0; i < static_cast<int>(sizeof(V) / sizeof(double)); ++i) v[i] = x;
}
