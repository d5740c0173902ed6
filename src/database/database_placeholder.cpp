// Placeholder until the first database sources land.
