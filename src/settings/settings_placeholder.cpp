// Placeholder until the first settings sources land.
