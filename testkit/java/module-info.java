/**
 * The test kit: a stand-in for the platform that the bridges call, scripted from tests. JUnit is
 * needed only where its extension is used, so an application image may leave it out.
 */
module io.bridges.testkit {
  requires transitive io.bridges;
  requires static org.junit.jupiter.api;
  exports io.bridges.testkit;
  exports io.bridges.testkit.junit5;
}
